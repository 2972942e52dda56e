#pragma once
// The user of a sandbox run with a wizard: an answer file says, page by page, what to
// type, tick and choose and which button to press, and how to answer message boxes and
// prompts. The file is plain text:
//
//   ; the photo viewer, with the samples and another folder
//   [license]                       ; a page by its dialog's name
//   tick = AcceptCheck              ; a check box by its name or caption
//   press = Next                    ; a button by its name or caption
//   [folder]
//   type FolderEdit = D:\Photo Viewer
//   [components]
//   toggle FeatureTree = Samples    ; a tree node's or list item's check box, by its text
//   choose Languages = Deutsch      ; an item of a list, combo box, tab strip or tree
//   menu FeatureTree = Samples: Will be installed on local hard drive
//                                   ; a tree node's menu (the feature tree's), an item
//   [message boxes]
//   overwrite = No                  ; the boxes whose text or caption holds "overwrite"
//   * = Yes                         ; every other box
//
// A page without a section gets its default button; a section given again answers the
// page's next showing (the last one stays for the showings after it). Other verbs:
// untick, press. Box answers: OK, Cancel, Abort, Retry, Ignore, Yes, No, Yes to All,
// No to All; prompts take them too.
#include <map>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"

namespace qv::sandbox {

struct PageAction {
  enum class Verb { Type, Tick, Untick, Choose, Toggle, Menu };
  Verb verb = Verb::Type;
  std::string control;  // a name or caption
  std::string value;
  std::string item;  // the menu's item
};

struct PageAnswer {
  std::vector<PageAction> actions;
  std::string press;  // empty: the default button
};

struct BoxAnswer {
  std::string match;  // empty: any box
  int code = 0;
};

struct AnswerFile {
  std::map<std::string, std::vector<PageAnswer>> pages;  // by upper-cased dialog name
  std::vector<BoxAnswer> boxes;
};

// False with the line and the reason in `error` for a line it does not understand.
bool ParseAnswerFile(const std::string& text, AnswerFile& out, std::string& error);

// One window the user met: a wizard page (or another dialog), a message box or prompt.
struct WizardStep {
  std::string window;  // "page welcome", "message box"
  std::string caption;
  std::string text;     // a box's text
  std::vector<std::string> done;  // what the user did, in order
  std::string answer;   // the button pressed
  std::vector<std::string> problems;  // what could not be done as the answers said
};

// Answers the machine's windows from the file while a run goes on: pages as they show,
// boxes through the headless user's standing answers. Steps() gives the path once the
// run is over (boxes from the user's log, in the order they came).
class WizardUser {
 public:
  WizardUser(platform::sim::SimPlatform& machine, AnswerFile answers);
  ~WizardUser();
  std::vector<WizardStep> Steps() const;

 private:
  void OnShow(platform::WindowHandle window);
  void Answer(platform::WindowHandle window, const PageAnswer& answer, WizardStep& step);
  void Watch(platform::WindowHandle window, size_t showing);
  void GiveUp(platform::WindowHandle window, const std::string& why, WizardStep& step);

  platform::sim::SimPlatform& machine_;
  AnswerFile answers_;
  std::map<std::string, size_t> showings_;  // by page
  // The windows shown, in order, with the length of the headless user's log at the time
  // (its last record is the window's showing), so that boxes fall in between.
  struct Entry {
    WizardStep step;
    size_t logPosition = 0;
  };
  std::vector<Entry> pages_;
  platform::TimerId watchdog_ = 0;
  size_t stalls_ = 0;
};

}  // namespace qv::sandbox
