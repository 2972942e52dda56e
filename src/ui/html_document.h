#pragma once
// Simple HTML documents as the RTF a rich edit control shows: headings, paragraphs, line
// breaks, bold, italic, underline, font colours and sizes, lists with bullets or numbers,
// links (underlined in the link colour, with their text), preformatted blocks, simple
// tables and the title. Scripts and styles are left out, images show their alternative
// text. Text is in the process's ANSI code page (common/code_page.h), or UTF-8 when the
// document says so; characters the code page lacks are written as Unicode.
#include <string>
#include <string_view>

#include "platform/window_host.h"

namespace qv::ui {

// What the viewer starts from, as its properties give it.
struct HtmlLook {
  std::string fontName = "Times New Roman";
  int fontPoints = 12;
  platform::Colour text = platform::kDefaultColour;  // default or a system colour: the control's own
  platform::Colour link = 0xFF0000;                  // 0x00BBGGRR: blue
};

struct HtmlDocument {
  std::string title;  // ANSI, blanks collapsed
  std::string rtf;
};

HtmlDocument HtmlToRtf(std::string_view html, const HtmlLook& look = {});

// Plain text as RTF (for a text that would otherwise be taken for RTF itself).
std::string PlainTextRtf(std::string_view text, const HtmlLook& look = {});

}  // namespace qv::ui
