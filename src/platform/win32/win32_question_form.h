#pragma once
// The engine's question form as a real modal dialog built in code: the text, the choices
// as radio buttons, the fields in a group box, the note, and the two buttons at the
// bottom right, in the system's message font; its timer answers for a user who is away.
#include "platform/user_interface.h"

namespace qv::platform::win32 {

// The form's cancelResult when the dialog could not be made.
int ShowQuestionFormDialog(WindowHandle owner, QuestionForm& form);

}  // namespace qv::platform::win32
