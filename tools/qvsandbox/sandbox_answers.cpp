#include "tools/qvsandbox/sandbox_answers.h"

#include <stdexcept>
#include <functional>

#include "common/text.h"

namespace qv::sandbox {

namespace sim = platform::sim;
using platform::ControlKind;
using platform::WindowHandle;

namespace {

constexpr const char* kBoxSection = "MESSAGE BOXES";

struct NamedCode {
  const char* name;
  int code;
};
constexpr NamedCode kBoxAnswers[] = {{"OK", 1},     {"CANCEL", 2}, {"ABORT", 3},      {"RETRY", 4},
                                     {"IGNORE", 5}, {"YES", 6},    {"NO", 7},         {"NO TO ALL", 9},
                                     {"YES TO ALL", 10}};

std::string BoxAnswerName(int code) {
  for (const auto& a : kBoxAnswers)
    if (a.code == code) {
      std::string name = text::LowerCase(a.name);
      for (size_t i = 0; i < name.size(); ++i)
        if (i == 0 || name[i - 1] == ' ') name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
      return name == "Ok" ? "OK" : name;
    }
  return std::to_string(code);
}

}  // namespace

bool ParseAnswerFile(const std::string& content, AnswerFile& out, std::string& error) {
  std::string section;
  PageAnswer* page = nullptr;
  size_t number = 0;
  for (std::string line : text::SplitLines(content)) {
    ++number;
    auto fail = [&](const std::string& why) {
      error = "answer file line " + std::to_string(number) + ": " + why;
      return false;
    };
    // A comment runs from ";" to the end of the line, unless the ";" is in a value
    // ("type Path = C:\a;b" keeps it: only "; " after blanks or at the start counts).
    for (size_t at = line.find(';'); at != std::string::npos; at = line.find(';', at + 1))
      if (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t') {
        line.resize(at);
        break;
      }
    line = std::string(text::Trim(line));
    if (line.empty()) continue;
    if (line.front() == '[') {
      if (line.back() != ']') return fail("a section needs its closing ]");
      section = text::UpperCase(text::Trim(line.substr(1, line.size() - 2)));
      if (section.empty()) return fail("a section needs a name");
      page = nullptr;
      if (section != kBoxSection) {
        out.pages[section].emplace_back();
        page = &out.pages[section].back();
      }
      continue;
    }
    const size_t equals = line.find('=');
    if (section.empty()) return fail("an answer before the first [section]");
    if (equals == std::string::npos) return fail("expected NAME = VALUE");
    const std::string left(text::Trim(line.substr(0, equals)));
    const std::string value(text::Trim(line.substr(equals + 1)));
    if (!page) {
      BoxAnswer box;
      box.match = left == "*" ? "" : left;
      bool known = false;
      for (const auto& a : kBoxAnswers)
        if (text::EqualsNoCase(value, a.name)) {
          box.code = a.code;
          known = true;
        }
      if (!known) return fail("not a button of a message box: " + value);
      out.boxes.push_back(box);
      continue;
    }
    const size_t blank = left.find_first_of(" \t");
    const std::string verb = text::LowerCase(left.substr(0, blank));
    const std::string control = blank == std::string::npos ? "" : std::string(text::Trim(left.substr(blank)));
    if (verb == "press") {
      if (!control.empty() || value.empty()) return fail("press = BUTTON");
      page->press = value;
    } else if (verb == "tick" || verb == "untick") {
      if (!control.empty() || value.empty()) return fail(verb + " = CHECKBOX");
      page->actions.push_back({verb == "tick" ? PageAction::Verb::Tick : PageAction::Verb::Untick, value, "", ""});
    } else if (verb == "menu") {
      const size_t colon = value.find(": ");
      if (control.empty() || colon == std::string::npos) return fail("menu TREE = NODE: MENU ITEM");
      page->actions.push_back({PageAction::Verb::Menu, control, std::string(text::Trim(value.substr(0, colon))),
                               std::string(text::Trim(value.substr(colon + 2)))});
    } else if (verb == "type" || verb == "choose" || verb == "toggle") {
      if (control.empty()) return fail(verb + " CONTROL = " + (verb == "type" ? "TEXT" : "ITEM"));
      const PageAction::Verb v = verb == "type"     ? PageAction::Verb::Type
                                 : verb == "choose" ? PageAction::Verb::Choose
                                                    : PageAction::Verb::Toggle;
      page->actions.push_back({v, control, value, ""});
    } else {
      return fail("unknown verb " + verb + " (type, tick, untick, choose, toggle, menu, press)");
    }
  }
  return true;
}

WizardUser::WizardUser(sim::SimPlatform& machine, AnswerFile answers) : machine_(machine), answers_(std::move(answers)) {
  for (const BoxAnswer& box : answers_.boxes) {
    sim::UiAnswer a;
    a.kind = sim::UiKind::MessageBox;
    a.code = box.code;
    a.match = box.match;
    a.standing = true;
    machine_.SimUi().Answer(a);
  }
  machine_.SimWindows().SetShowHandler([this](WindowHandle window) { OnShow(window); });
}

WizardUser::~WizardUser() {
  machine_.SimWindows().SetShowHandler({});
  if (watchdog_) machine_.Ui().StopTimer(watchdog_);
}

namespace {

// The items a user picks from: of a list, combo box or tab strip, or a tree's nodes depth
// first (with the nodes themselves).
struct Items {
  std::vector<std::string> texts;
  std::vector<platform::TreeNode> nodes;
};

Items ItemsOf(sim::SimWindowHost& host, WindowHandle control) {
  Items items;
  if (host.KindOf(control) != ControlKind::TreeView) {
    items.texts = host.Items(control);
    return items;
  }
  std::function<void(platform::TreeNode)> walk = [&](platform::TreeNode parent) {
    for (platform::TreeNode node : host.TreeChildren(control, parent)) {
      items.texts.push_back(host.TreeNodeState(control, node).text);
      items.nodes.push_back(node);
      walk(node);
    }
  };
  walk(0);
  return items;
}

// The item with this text (letter case ignored), or -1 with the reason among `problems`.
int IndexOf(const Items& items, const std::string& wanted, const std::string& control,
            std::vector<std::string>& problems) {
  for (size_t i = 0; i < items.texts.size(); ++i)
    if (text::EqualsNoCase(items.texts[i], wanted)) return int(i);
  std::string have;
  for (const auto& t : items.texts) have += (have.empty() ? "\"" : ", \"") + t + "\"";
  problems.push_back("no item \"" + wanted + "\" in " + control + " (it has " + (have.empty() ? "no items" : have) +
                     ")");
  return -1;
}

// The window's first button with the option (Enter's default, Escape's cancel); 0 for
// none.
WindowHandle ButtonMarked(sim::SimWindowHost& host, WindowHandle parent, uint32_t option) {
  for (WindowHandle c : host.Children(parent)) {
    if (host.KindOf(c) == ControlKind::Button && (host.OptionsOf(c) & option)) return c;
    if (WindowHandle inner = ButtonMarked(host, c, option)) return inner;
  }
  return 0;
}

bool Usable(sim::SimWindowHost& host, WindowHandle control) {
  return control && host.IsShowing(control) && host.IsEnabled(control);
}

}  // namespace

void WizardUser::OnShow(WindowHandle window) {
  sim::SimWindowHost& host = machine_.SimWindows();
  Entry entry;
  entry.logPosition = machine_.SimUi().Log().size();
  const std::string name = host.NameOf(window);
  entry.step.window = name.empty() ? "window" : name;
  entry.step.caption = host.Text(window);
  if (!host.IsModal(window)) {
    entry.step.answer = "(shown while the setup works)";
    pages_.push_back(std::move(entry));
    return;
  }
  const size_t showing = showings_[text::UpperCase(name)]++;
  const auto it = answers_.pages.find(text::UpperCase(name));
  PageAnswer answer;
  if (it != answers_.pages.end() && !it->second.empty())
    answer = it->second[std::min(showing, it->second.size() - 1)];
  Answer(window, answer, entry.step);
  pages_.push_back(std::move(entry));
  Watch(window, pages_.size());
}

void WizardUser::Answer(WindowHandle window, const PageAnswer& answer, WizardStep& step) {
  sim::SimWindowHost& host = machine_.SimWindows();
  auto find = [&](const std::string& control) {
    WindowHandle c = host.FindNamed(window, control);
    return c ? c : host.FindControl(window, control);
  };
  for (const PageAction& a : answer.actions) {
    const WindowHandle c = find(a.control);
    if (!c) {
      step.problems.push_back("no control " + a.control);
      continue;
    }
    const std::optional<ControlKind> kind = host.KindOf(c);
    switch (a.verb) {
      case PageAction::Verb::Type:
        host.Type(c, a.value);
        step.done.push_back("typed \"" + a.value + "\" into " + a.control);
        break;
      case PageAction::Verb::Tick:
      case PageAction::Verb::Untick: {
        const bool wanted = a.verb == PageAction::Verb::Tick;
        if (host.IsChecked(c) != wanted) host.Click(c);
        step.done.push_back(std::string(wanted ? "ticked " : "cleared ") + a.control);
        break;
      }
      case PageAction::Verb::Menu: {
        if (kind != ControlKind::TreeView) {
          step.problems.push_back(a.control + " is not a tree");
          continue;
        }
        const Items items = ItemsOf(host, c);
        const int index = IndexOf(items, a.value, a.control, step.problems);
        if (index < 0) continue;
        // The node selected, then the context-menu key: its menu takes the item.
        host.ChooseNode(c, items.nodes[index]);
        machine_.SimUi().Answer({.kind = sim::UiKind::Menu, .value = a.item, .match = ""});
        host.PressKey(c, sim::vkey::kApps);
        step.done.push_back("chose \"" + a.item + "\" for \"" + a.value + "\" in " + a.control);
        break;
      }
      case PageAction::Verb::Choose:
      case PageAction::Verb::Toggle: {
        const bool choose = a.verb == PageAction::Verb::Choose;
        const Items items = ItemsOf(host, c);
        const int index = IndexOf(items, a.value, a.control, step.problems);
        if (index < 0) continue;
        // What the control does not offer (a check box on a tab) the host refuses, and
        // the path names the refusal.
        if (kind == ControlKind::TreeView)
          choose ? host.ChooseNode(c, items.nodes[index]) : host.ToggleNode(c, items.nodes[index]);
        else
          choose ? host.Choose(c, index) : host.ToggleItem(c, index);
        step.done.push_back(std::string(choose ? "chose \"" : "toggled \"") + a.value + "\" in " + a.control);
        break;
      }
    }
  }
  WindowHandle button = answer.press.empty()
                            ? ButtonMarked(host, window, platform::control_option::kDefaultButton)
                            : find(answer.press);
  if (!button || (answer.press.empty() && !Usable(host, button))) {
    step.answer = "(closed)";
    GiveUp(window, answer.press.empty() ? "no default button" : "no button " + answer.press, step);
    return;
  }
  step.answer = text::ReplaceAll(host.Text(button), "&", "");
  host.Click(button);
}

// A page that is still up, modal and the last one shown a while after its answer did not
// take the answer (a button refused, a rule that kept the page): the user gives up on it,
// so that the run goes on; a page that will not close even so ends the run.
void WizardUser::Watch(WindowHandle window, size_t showing) {
  if (watchdog_) machine_.Ui().StopTimer(watchdog_);
  stalls_ = 0;
  // The engine answers a click at once on the simulated machine: two seconds of a page
  // that stays are plenty.
  watchdog_ = machine_.Ui().StartTimer(2000, [this, window, showing] {
    sim::SimWindowHost& host = machine_.SimWindows();
    if (pages_.size() != showing || !host.Exists(window) || !host.IsShowing(window) || !host.IsModal(window)) return;
    // Nothing the user could do ends the page: the run would wait for ever. The error
    // ends the script as any error in it would, and the report names it.
    if (++stalls_ > 3)
      throw std::runtime_error("the sandbox's user gave up: the page " + pages_.back().step.window +
                               " stays up whatever is pressed");
    GiveUp(window, "the page stayed after the answer", pages_.back().step);
  });
}

// The user closes the window and says Yes when asked whether to cancel (the box that
// comes next, unless a standing answer of the file takes it first).
void WizardUser::GiveUp(WindowHandle window, const std::string& why, WizardStep& step) {
  sim::SimWindowHost& host = machine_.SimWindows();
  machine_.SimUi().AnswerMessageBox(platform::mb::kIdYes);
  // The page's cancel button (Escape's, else the one so called), else its close box.
  WindowHandle cancel = ButtonMarked(host, window, platform::control_option::kCancelButton);
  if (!cancel) cancel = host.FindControl(window, "Cancel");
  if (Usable(host, cancel)) {
    step.problems.push_back(why + ": " + text::ReplaceAll(host.Text(cancel), "&", "") + " was pressed");
    host.Click(cancel);
  } else {
    step.problems.push_back(why + ": the window was closed");
    host.Close(window);
  }
}

std::vector<WizardStep> WizardUser::Steps() const {
  const std::vector<sim::UiRecord> log = machine_.SimUi().Log();
  // Each page's show record is the last the log held when its answer began.
  std::map<size_t, const WizardStep*> pageAt;
  for (const Entry& e : pages_) pageAt[e.logPosition - 1] = &e.step;
  std::vector<WizardStep> out;
  for (size_t at = 0; at < log.size(); ++at) {
    if (auto page = pageAt.find(at); page != pageAt.end()) {
      out.push_back(*page->second);
      continue;
    }
    const sim::UiRecord& r = log[at];
    if (r.kind == sim::UiKind::Dialog && r.source == sim::UiRecord::Source::Failed && !out.empty()) {
      out.back().problems.push_back(r.text + " refused: " + r.note);
    } else if (r.kind == sim::UiKind::Menu && !r.note.empty() && !out.empty()) {
      out.back().problems.push_back("menu (" + text::ReplaceAll(r.text, "\n", ", ") + "): " + r.note);
    } else if (r.kind == sim::UiKind::MessageBox || r.kind == sim::UiKind::Question) {
      WizardStep box;
      const bool prompt = (r.style & sim::kPromptStyle & ~platform::mb::kYesNoCancel) != 0;
      box.window = prompt ? "prompt" : r.kind == sim::UiKind::Question ? "question" : "message box";
      box.caption = r.caption;
      box.text = r.text;
      box.answer = r.kind == sim::UiKind::Question ? std::to_string(r.answer) : BoxAnswerName(r.answer);
      if (r.source == sim::UiRecord::Source::Default) box.done.push_back("the default button");
      if (!r.note.empty()) box.problems.push_back(r.note);
      out.push_back(box);
    }
  }
  return out;
}

}  // namespace qv::sandbox
