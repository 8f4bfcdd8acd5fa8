// A walk through every dialog of every module. Each run opens a dialog through its module, as a
// person does, and takes one checked field, a value for it, a way of leaving it and one command, in
// every combination; the fields and commands come from the open dialog itself (its controls, its
// toolbar, its lists). After every step four things hold:
//   (a) a mouse click on Cancel or the close box leaves and writes nothing, unless the dialog asks
//       and the answer is Yes; a dialog that asks before throwing edits away asks after an accepted
//       edit however the field was left (Escape counts the same);
//   (b) whatever is written, stored, merged or drawn equals what the dialog showed;
//   (c) a refusal is one message, nothing else happens, and the focus lands in an enabled field
//       that holds the refused text;
//   (d) no press is lost, except to a refusal's message, and a nested dialog gives the focus back.
// The dialogs' files live in a folder of the walk's own; the person's answers and files are queued
// as the session's script lines are.
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

#include <sqlite3.h>

#include "../fixtures/fixture_archive.h"
#include "Fixture.h"
#include "cam_db.h"
#include "machining/machining.h"
#include "part/part_file.h"
#include "session/session.h"
#include "session/transcript.h"
#include "test_support.h"
#include "win/usercontrols.h"
#include "win/wndimpl.h"

namespace fs = std::filesystem;

namespace {

typedef int (*CommandFn)(void*);

// ---- what the dialog shows ----

struct Shown {
    std::u16string cls;
    DWORD style = 0;
    bool enabled = false;
    bool visible = false;
    std::string text;
    int check = 0;
    int selected = -1;  // lists and combo boxes: the selected row or item
    std::vector<std::string> items;
};

struct Look {
    int dialog = 0;  // the template of the active dialog
    std::map<int, Shown> controls;
    std::map<int, bool> toolbar;
    int focus = 0;
    size_t line = 0;  // transcript lines before the look
    std::string outputs;
    std::string tag;
};

std::string Utf8(const std::u16string& s) { return KelvoUtf16ToUtf8(s); }

std::string Lower(std::u16string s) {
    for (auto& c : s) c = static_cast<char16_t>(std::tolower(c < 128 ? c : 'x'));
    return Utf8(s);
}

bool IsButton(const Shown& c) { return Lower(c.cls) == "button" && (c.style & BS_TYPEMASK) != BS_GROUPBOX; }
bool IsEdit(const Shown& c) { return Lower(c.cls) == "edit"; }
bool IsField(const Shown& c) { return IsEdit(c) && !(c.style & ES_READONLY) && c.enabled && c.visible; }

std::vector<std::string> ItemTexts(HWND c, UINT count, UINT length, UINT text) {
    std::vector<std::string> items;
    const int n = static_cast<int>(SendMessageW(c, count, 0, 0));
    for (int i = 0; i < n; ++i) {
        const int size = static_cast<int>(SendMessageW(c, length, i, 0));
        std::u16string item(size > 0 ? size + 1 : 1, u'\0');
        SendMessageW(c, text, i, reinterpret_cast<LPARAM>(item.data()));
        item.resize(std::char_traits<char16_t>::length(item.c_str()));
        items.push_back(Utf8(item));
    }
    return items;
}

Look TakeLook(HWND d) {
    Look look;
    look.dialog = d->templateId;
    for (HWND c : d->children) {
        Shown s;
        s.cls = c->className;
        s.style = c->style;
        s.enabled = IsWindowEnabled(c) != FALSE;
        s.visible = IsWindowVisible(c) != FALSE;
        s.text = Utf8(c->text);
        const std::string cls = Lower(c->className);
        if (cls == "button") s.check = static_cast<int>(SendMessageW(c, BM_GETCHECK, 0, 0));
        if (cls == "listbox") {
            s.items = ItemTexts(c, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
            s.selected = static_cast<int>(SendMessageW(c, LB_GETCURSEL, 0, 0));
        } else if (cls == "combobox") {
            s.items = ItemTexts(c, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
            s.selected = static_cast<int>(SendMessageW(c, CB_GETCURSEL, 0, 0));
        } else if (cls == "syslistview32") {
            for (const auto& t : KelvoListViewTexts(c)) s.items.push_back(Utf8(t));
            s.selected = static_cast<int>(SendMessageW(c, LVM_GETSELECTIONMARK, 0, 0));
        }
        if (c->id) look.controls[c->id] = s;
    }
    if (HWND bar = KelvoFindToolbar(d))
        for (const auto& b : KelvoToolbarButtons(bar))
            if (b.command) look.toolbar[static_cast<int>(b.command)] = b.enabled;
    HWND focus = GetFocus();
    look.focus = focus && IsChild(d, focus) ? GetDlgCtrlID(focus) : 0;
    return look;
}

// ---- one case ----

struct Step {
    std::string name;
    std::vector<std::string> actions;
    bool nested = false;  // opens a dialog of its own and closes it
};

struct Case {
    int field = 0;  // 0: no field (a dialog without one)
    std::string value;
    Step leave;
    Step command;
    std::string answer;  // "", "yes" or "no"
};

// ---- one family of dialogs ----

struct Family {
    Family(std::string n, std::string m, int d) : name(std::move(n)), module(std::move(m)), dialog(d) {}
    std::string name;
    std::string module;
    int dialog = 0;  // the template walked
    // Puts every file and the part back as the walk starts from them.
    std::function<void()> reset;
    // After the module's command starts: to the state walked.
    std::vector<std::string> open;
    // The checked fields and the values typed into each: refused ones and an accepted, changed one.
    std::map<int, std::vector<std::string>> values;
    // Ways of leaving a field besides Tab, Shift-Tab, a click on another field and a press on Cancel
    // that slides off: a nested dialog opened and closed, the field disabled by what governs it
    // (after a press on Cancel that slid off, the one way a field that refuses can be left for it).
    struct Way {
        std::string name;
        std::set<int> fields;  // the fields it leaves; empty: every field
        std::vector<std::string> actions;
        bool nested = false;
    };
    std::vector<Way> ways;
    // Commands the dialog handles that no control shows: its menus.
    std::vector<std::vector<std::string>> menus;
    // What a command may ask for next (a file, a pick), queued after every command; by command
    // where a command asks for more than that.
    std::vector<std::string> inputs;
    std::map<std::string, std::vector<std::string>> commandInputs;
    const std::vector<std::string>& InputsOf(const std::string& command) const {
        auto it = commandInputs.find(command);
        return it == commandInputs.end() ? inputs : it->second;
    }
    bool asks = false;  // asks before throwing away what is not stored
    // Rows whose change counts as a command, by list id: the row changed to.
    std::map<int, int> rows;
    // The only commands walked, when not all.
    std::set<std::string> only;
    // Radio groups (by their first radio) whose radios have no handlers of their own.
    std::set<int> alikeRadios;
    // While the walked dialog (or, for a nested one, its owner: commitDialog) is open after the
    // command: the actions that store what it shows, after F is mended.
    int commitDialog = 0;
    std::vector<std::string> commit;
    // A valid value for a field: what the exchange takes.
    std::function<bool(int id, const std::string& text)> valid;
    // The outputs' bytes, and (b): what is written against what was shown before it ("" when it holds).
    std::function<std::string()> outputs;
    std::function<std::string(const std::vector<Look>& looks, const std::string& initial, const std::string& final)> written;
    // Whether the case's edit, as the look shows it, is one the dialog must ask about before it
    // throws it away (for a dialog that asks).
    std::function<bool(const Case& c, const Look& look)> unsaved;
};

std::vector<Look>& Looks() {
    static std::vector<Look> looks;
    return looks;
}
const Case*& Walking() {
    static const Case* walking = nullptr;
    return walking;
}
const Family*& Walked() {
    static const Family* family = nullptr;
    return family;
}

struct WalkVerbs {
    WalkVerbs() {
        camhost::Session::RegisterUiVerb("walk-look", [](const camhost::UserAction& a, HWND d) {
            Look look = TakeLook(d);
            look.line = camhost::TranscriptLines().size();
            if (Walked() && Walked()->outputs) look.outputs = Walked()->outputs();
            look.tag = a.args.empty() ? "" : a.args[0];
            Looks().push_back(look);
            return true;
        });
        // walk-only <template>: the actions up to walk-end run only while that dialog is active.
        camhost::Session::RegisterUiVerb("walk-only", [](const camhost::UserAction& a, HWND d) {
            if (d->templateId == std::stoi(a.args.at(0))) return true;
            auto& session = camhost::Session::Current();
            while (!session.Empty() && session.Peek()->verb != "walk-end") session.Pop();
            return true;
        });
        camhost::Session::RegisterUiVerb("walk-end", [](const camhost::UserAction&, HWND) { return true; });
    }
} walkVerbs;

// The person as the session plays them, with one more look: the dialog as it shows itself when it
// asks a question, which is what a Yes must store.
class LookingAgent : public KelvoUserAgent {
public:
    explicit LookingAgent(KelvoUserAgent* person) : m_person(person) { KelvoSetUserAgent(this); }
    ~LookingAgent() override { KelvoSetUserAgent(m_person); }
    int MessageBox(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) override {
        HWND d = GetActiveWindow();
        if ((type & MB_TYPEMASK) == MB_YESNOCANCEL && d && Walked()) {
            Look look = TakeLook(d);
            look.line = camhost::TranscriptLines().size();
            look.outputs = Walked()->outputs();
            look.tag = "asked";
            Looks().push_back(look);
        }
        return m_person->MessageBox(owner, text, caption, type);
    }
    bool ModalStep(HWND dialog) override { return m_person->ModalStep(dialog); }
    void Record(const std::string& category, const std::string& text) override { m_person->Record(category, text); }
    bool ChooseFile(const KelvoFileRequest& request, std::u16string& chosen) override {
        return m_person->ChooseFile(request, chosen);
    }

private:
    KelvoUserAgent* m_person;
};

// ---- the refusals ----

const char* const kRefusals[] = {"Please enter", "Enter no more than", "This head reaches no direction"};

bool IsRefusal(const std::string& line) {
    if (line.rfind("msgbox: ", 0) != 0) return false;
    for (const char* r : kRefusals)
        if (line.find(r) != std::string::npos) return true;
    return false;
}
bool IsQuestion(const std::string& line) { return line.rfind("msgbox: ", 0) == 0 && line.find("not saved") != std::string::npos; }

std::string Describe(const Family& f, const Case& c) {
    std::ostringstream s;
    s << f.name << ": ";
    if (c.field) s << "field " << c.field << " \"" << c.value << "\", leave by " << c.leave.name << ", ";
    s << "command " << c.command.name;
    if (!c.answer.empty()) s << ", answer " << c.answer;
    return s.str();
}

struct Outcome {
    std::vector<Look> looks;
    std::vector<std::string> lines;
    std::string initial;
    std::string final;
    bool exhausted = false;
};

Outcome RunCase(const Family& f, kelvotest::Library& module, const Case& c, bool commit) {
    f.reset();
    Outcome out;
    out.initial = f.outputs();
    Looks().clear();
    Walked() = &f;
    camhost::ClearTranscript();
    std::vector<std::string> actions = f.open;
    const std::string only = "walk-only " + std::to_string(f.dialog);
    actions.push_back("walk-look open");
    if (c.field) {
        actions.push_back("type " + std::to_string(c.field) + " \"" + c.value + "\"");
        actions.push_back("walk-look typed");
        actions.insert(actions.end(), c.leave.actions.begin(), c.leave.actions.end());
        actions.push_back("walk-look left");
    }
    actions.push_back(only);
    actions.insert(actions.end(), c.command.actions.begin(), c.command.actions.end());
    if (!c.answer.empty()) actions.push_back("answer " + c.answer);
    const std::vector<std::string>& inputs = f.InputsOf(c.command.name);
    actions.insert(actions.end(), inputs.begin(), inputs.end());
    actions.push_back("walk-look commanded");
    actions.push_back("walk-end");
    if (commit && !f.commit.empty()) {
        actions.push_back("walk-only " + std::to_string(f.commitDialog ? f.commitDialog : f.dialog));
        if (c.field && !f.commitDialog) {
            // F mended, then stored.
            std::string good;
            for (const auto& v : f.values.at(c.field))
                if (f.valid(c.field, v)) good = v;
            actions.push_back("type " + std::to_string(c.field) + " \"" + good + "\"");
            actions.push_back("key tab");
        }
        actions.push_back("walk-look committing");
        actions.insert(actions.end(), f.commit.begin(), f.commit.end());
        const std::vector<std::string>& more = f.InputsOf(f.commit.back());
        actions.insert(actions.end(), more.begin(), more.end());
        actions.push_back("walk-look committed");
        actions.push_back("walk-end");
    }
    for (int i = 0; i < 3; ++i)
        for (const char* a : {"key escape", "answer no", "close", "answer no"}) actions.push_back(a);
    kelvotest::Queue(actions);
    camhost::Session::Current().BeginCommand();
    try {
        LookingAgent agent(KelvoGetUserAgent());
        module.Proc<CommandFn>("m_main")(nullptr);
    } catch (const std::exception&) {
        out.exhausted = true;
    }
    camhost::Session::Current().Clear();
    Walked() = nullptr;
    out.looks = Looks();
    out.lines = camhost::TranscriptLines();
    out.final = f.outputs();
    return out;
}

const Look* Tagged(const Outcome& o, const std::string& tag) {
    for (const auto& l : o.looks)
        if (l.tag == tag) return &l;
    return nullptr;
}

bool Closed(const Outcome& o, const Family& f) {
    const Look* after = Tagged(o, "commanded");
    return !after || after->dialog != f.dialog;
}

// The transcript lines from one look to the next (or to the end).
std::vector<std::string> Between(const Outcome& o, const Look* from, const Look* to) {
    const size_t begin = from ? from->line : 0;
    const size_t end = to ? to->line : o.lines.size();
    return std::vector<std::string>(o.lines.begin() + static_cast<long>(std::min(begin, end)),
                                    o.lines.begin() + static_cast<long>(end));
}

// Whether two looks show the same, but for the check of the box pressed (which turns as it is
// pressed, before its dialog hears of it).
bool SameShown(const Look& a, const Look& b, int pressed) {
    if (a.controls.size() != b.controls.size()) return false;
    for (const auto& [id, s] : a.controls) {
        auto it = b.controls.find(id);
        if (it == b.controls.end()) return false;
        const Shown& t = it->second;
        if (s.text != t.text || (s.check != t.check && id != pressed) || s.selected != t.selected || s.items != t.items ||
            s.enabled != t.enabled)
            return false;
    }
    return true;
}

// Whether the control a press goes to was there to be pressed, as the look before the step shows it.
bool TargetLive(const Look& l, const std::string& press) {
    std::istringstream words(press);
    std::string verb, id, index;
    words >> verb >> id >> index;
    if (verb == "toolbar") return l.toolbar.count(std::stoi(id)) && l.toolbar.at(std::stoi(id));
    if (verb != "click" && verb != "focus" && verb != "type" && verb != "check" && verb != "select" &&
        verb != "click-row" && verb != "right-click-row")
        return true;
    auto it = l.controls.find(std::stoi(id));
    if (it == l.controls.end() || !it->second.enabled || !it->second.visible) return false;
    if (verb == "select" || verb == "click-row" || verb == "right-click-row")
        return std::stoi(index) < static_cast<int>(it->second.items.size());
    return true;
}

// (c) and (d) for one step: from the look before it to the look after it (null: the dialog is gone).
void CheckStep(const Family& f, const Case& c, const Outcome& o, const Look* before, const Look* after,
               const std::string& step, std::vector<std::string>& faults) {
    const std::vector<std::string> lines = Between(o, before, after);
    // Press by press: what a press brought, up to the next press.
    int refusals = 0, pressRefusals = 0;
    std::string press;
    bool firstPress = true;
    auto endPress = [&] {
        if (pressRefusals > 1) faults.push_back("(c) " + step + ": " + std::to_string(pressRefusals) + " refusals after " + press);
        pressRefusals = 0;
    };
    for (const auto& l : lines) {
        if (l.rfind("user: ", 0) == 0 && l.rfind("user:  ", 0) != 0) {
            endPress();
            if (!press.empty()) firstPress = false;
            press = l.substr(6);
            continue;
        }
        if (IsRefusal(l)) {
            ++refusals;
            ++pressRefusals;
        }
        if (l.find(" lost: ") != std::string::npos && !pressRefusals)
            faults.push_back("(d) " + step + ": " + press + ": " + l);
        if (l.find("nothing happens") != std::string::npos && firstPress && before && TargetLive(*before, press))
            faults.push_back("(d) " + step + ": " + press + ": " + l);
    }
    endPress();
    if (!refusals) return;
    if (!after || after->dialog != f.dialog) {
        faults.push_back("(c) " + step + ": refused, and the dialog went on to close or to another dialog");
        return;
    }
    auto focus = after->controls.find(after->focus);
    if (focus == after->controls.end() || !IsEdit(focus->second) || !focus->second.enabled) {
        faults.push_back("(c) " + step + ": the focus after the refusal is on control " + std::to_string(after->focus) +
                         ", not an enabled field");
    } else if (c.field && !f.valid(c.field, c.value) && after->controls.at(c.field).text == c.value &&
               after->focus != c.field) {
        faults.push_back("(c) " + step + ": the refused text stays in " + std::to_string(c.field) +
                         " but the focus is on " + std::to_string(after->focus));
    }
    int pressed = 0;
    if (c.command.actions.size() == 1 && c.command.name.rfind("click ", 0) == 0) pressed = std::stoi(c.command.name.substr(6));
    if (before && step == "command" && !SameShown(*before, *after, pressed))
        faults.push_back("(c) command: refused, yet the dialog changed what it shows");
}

std::vector<std::string> Check(const Family& f, const Case& c, const Outcome& o) {
    std::vector<std::string> faults;
    if (o.exhausted) faults.push_back("(d) the dialog could not be closed: the session ran out of actions");
    const Look* typed = Tagged(o, "typed");
    const Look* left = Tagged(o, "left");
    const Look* commanded = Tagged(o, "commanded");
    if (c.field) {
        if (!typed || !left) {
            faults.push_back("the walk did not reach the command");
            return faults;
        }
        CheckStep(f, c, o, typed, left, "leave", faults);
        // As the dialog manager does, the focus goes back where it was when a nested dialog closes.
        if (c.leave.nested && left->focus != c.field)
            faults.push_back("(d) the nested dialog closed and the focus is on " + std::to_string(left->focus) +
                             ", not back in the field");
    }
    const Look* before = c.field ? left : Tagged(o, "open");
    const Look* after = commanded && commanded->dialog == f.dialog ? commanded : nullptr;
    CheckStep(f, c, o, before, after, "command", faults);

    const std::string& cmd = c.command.name;
    const bool leaving = cmd == "click 2" || cmd == "close" || cmd == "key escape";
    const std::vector<std::string> commandLines = Between(o, before, commanded);
    bool asked = false, refused = false;
    for (const auto& l : commandLines) {
        asked = asked || IsQuestion(l);
        refused = refused || IsRefusal(l);
    }
    if (leaving && f.asks && before && f.unsaved && f.unsaved(c, *before) && !asked)
        faults.push_back("(a) an accepted edit, and " + cmd + " left without asking");
    if ((cmd == "click 2" || cmd == "close") && !(asked && c.answer == "yes")) {
        if (!Closed(o, f)) faults.push_back("(a) " + cmd + " did not leave");
        const std::string afterCommand = commanded ? commanded->outputs : o.final;
        if (afterCommand != (before ? before->outputs : o.initial)) faults.push_back("(a) " + cmd + " wrote");
    }
    (void)refused;
    if (f.written) {
        Walking() = &c;
        const std::string b = f.written(o.looks, o.initial, o.final);
        Walking() = nullptr;
        if (!b.empty()) faults.push_back("(b) " + b);
    }
    return faults;
}

// ---- the walk ----

// The first control of the group a control belongs to (in tab order, up to a WS_GROUP style).
int Group(const Look& look, int id) {
    int first = id;
    for (const auto& [other, s] : look.controls) {
        if (other > id) break;
        if (s.style & WS_GROUP) first = other;
    }
    return first;
}

std::vector<Step> Commands(const Family& f, const Look& open) {
    std::vector<Step> steps;
    std::vector<int> radioGroups;
    for (const auto& [id, s] : open.controls) {
        if (!s.enabled || !s.visible) continue;
        const std::string sid = std::to_string(id);
        // A group of radios without handlers of their own is one command: a click on one that is
        // not on; the others do the same.
        const int group = Group(open, id);
        if (IsButton(s) && f.alikeRadios.count(group)) {
            if (s.check == BST_CHECKED || std::count(radioGroups.begin(), radioGroups.end(), group)) continue;
            radioGroups.push_back(group);
        }
        if (IsButton(s)) steps.push_back({"click " + sid, {"click " + sid}});
        const std::string cls = Lower(s.cls);
        if ((cls == "listbox" || cls == "combobox") && s.items.size() > 1) {
            const int to = f.rows.count(id) ? f.rows.at(id) : (s.selected + 1) % static_cast<int>(s.items.size());
            steps.push_back({"select " + sid + " " + std::to_string(to), {"select " + sid + " " + std::to_string(to)}});
        }
        if (cls == "syslistview32" && s.items.size() > 1) {
            const int to = f.rows.count(id) ? f.rows.at(id) : (s.selected + 1) % static_cast<int>(s.items.size());
            steps.push_back({"click-row " + sid + " " + std::to_string(to), {"click-row " + sid + " " + std::to_string(to)}});
        }
    }
    for (const auto& [command, enabled] : open.toolbar)
        if (enabled)
            steps.push_back({"toolbar " + std::to_string(command), {"toolbar " + std::to_string(command)}});
    for (const auto& m : f.menus) steps.push_back({m.back(), m});
    for (const char* k : {"close", "key enter", "key escape"}) steps.push_back({k, {k}});
    if (!f.only.empty())
        steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const Step& s) { return !f.only.count(s.name); }),
                    steps.end());
    return steps;
}

std::vector<Step> Ways(const Family& f, const Look& open, int field) {
    // The focus kept in the field is a way too: Escape, Enter and the close box find it there.
    std::vector<Step> ways = {{"tab", {"key tab"}}, {"shift-tab", {"key shift-tab"}}, {"cancel slid off", {"focus 2"}},
                              {"kept", {}}};
    for (const auto& [id, s] : open.controls)
        if (id != field && IsField(s)) {
            ways.push_back({"click on " + std::to_string(id), {"click " + std::to_string(id)}});
            break;
        }
    for (const auto& w : f.ways)
        if (w.fields.empty() || w.fields.count(field)) ways.push_back({w.name, w.actions, w.nested});
    return ways;
}

void Walk(const Family& f) {
    kelvotest::Library module(kelvotest::AddinPath(f.module));
    ASSERT_TRUE(module) << KelvoLastLoadError();
    // The dialog as it opens tells its fields and commands.
    const Outcome first = RunCase(f, module, Case{0, "", {}, {"key escape", {"key escape"}}, ""}, false);
    const Look* open = Tagged(first, "open");
    ASSERT_TRUE(open && open->dialog == f.dialog) << f.name << ": the dialog did not open\n"
                                                  << kelvotest::TranscriptText();
    // The checked fields: those the table gives values for, each of which the dialog must show as
    // a field the person can type into. The dialog's other edits take any text.
    std::vector<int> fields;
    for (const auto& [id, values] : f.values) {
        auto it = open->controls.find(id);
        EXPECT_TRUE(it != open->controls.end() && IsField(it->second)) << f.name << ": no field " << id;
        fields.push_back(id);
    }
    const std::vector<Step> commands = Commands(f, *open);

    std::vector<Case> cases;
    auto addCommand = [&](Case c) {
        const std::string& n = c.command.name;
        // The answers matter only to a dialog that asks.
        if (f.asks && (n == "click 2" || n == "close" || n == "key escape"))
            for (const char* answer : {"yes", "no"}) {
                c.answer = answer;
                cases.push_back(c);
            }
        else
            cases.push_back(c);
    };
    for (const auto& command : commands) addCommand(Case{0, "", {}, command, ""});
    for (int field : fields)
        for (const auto& value : f.values.at(field))
            for (const auto& way : Ways(f, *open, field))
                for (const auto& command : commands) addCommand(Case{field, value, way, command, ""});

    // Each fault once, with how often it came and the first case that showed it.
    std::map<std::string, std::pair<int, std::string>> faults;
    std::string transcript;
    int failed = 0;
    for (const auto& c : cases) {
        const Outcome o = RunCase(f, module, c, true);
        const std::vector<std::string> found = Check(f, c, o);
        failed += !found.empty();
        for (const auto& fault : found) {
            auto& seen = faults[fault];
            if (seen.first++ == 0) seen.second = Describe(f, c);
        }
        // The first failing run as the person saw it.
        if (!found.empty() && transcript.empty()) {
            transcript = "\nThe transcript of " + Describe(f, c) + ":";
            for (const auto& l : o.lines) transcript += "\n  " + l;
        }
    }
    std::string all;
    for (const auto& [fault, seen] : faults)
        all += "\n" + fault + "\n    " + std::to_string(seen.first) + "x, first: " + seen.second;
    EXPECT_EQ(failed, 0) << f.name << ": combinations that failed, of " << cases.size() << all << transcript;
}

// ---- files and numbers ----

std::string FolderBytes(const std::string& folder, const std::string& extension) {
    std::string all;
    std::error_code ec;
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == extension) names.insert(e.path().string());
    for (const auto& n : names) all += n + "\n" + kelvotest::ReadText(n) + "\n";
    return all;
}

bool Number(const std::string& text, double& value) { return camhost::ParseReal(text, value) && std::isfinite(value); }

bool Near(double a, double b) { return std::fabs(a - b) <= 5e-4 * std::max(1.0, std::fabs(b)); }

// ---- the walk's common set-up: a documents folder of its own ----

class DialogWalk : public testing::Test {
protected:
    void SetUp() override {
        m_previous = KelvoCommonDocumentsFolder();
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // Thousands of runs each write their files and flush them to the disk: a folder in memory
        // where the machine has one.
        std::error_code ec;
        m_memory = "/dev/shm/kelvo-walk-" + std::to_string(::getpid()) + "/" + name;
        fs::remove_all(m_memory, ec);
        if (fs::create_directories(m_memory, ec) && !ec) {
            m_root = m_memory;
        } else {
            m_memory.clear();
            m_root = kelvotest::TempDir(name);
        }
        m_documents = m_root + "/documents";
        fs::create_directories(m_documents + "/Kelvo/fixtures");
        KelvoSetCommonDocumentsFolder(m_documents.c_str());
    }
    void TearDown() override {
        KelvoSetCommonDocumentsFolder(m_previous.c_str());
        camhost::NewPart();
        std::error_code ec;
        if (!m_memory.empty()) fs::remove_all(fs::path(m_memory).parent_path(), ec);
    }
    std::string m_previous, m_root, m_documents, m_memory;
};

// ---- the fixture editor ----

Fixture ReadFixture(const std::string& path) {
    Fixture fixture;
    CFile file;
    if (!file.Open(CString(path.c_str()), CFile::modeRead)) return fixture;
    CArchive archive(&file, CArchive::load);
    try {
        fixture.Serialize(archive);
    } catch (CException* e) {
        e->Delete();
    }
    archive.Close();
    file.Close();
    return fixture;
}

using fixturetest::WriteFixtureFile;

constexpr int kEditorList = 18012, kX = 18019, kY = 18020, kMin = 18015, kMax = 18017, kOffset = 18051,
              kLock = 18052, kKindFirst = 18037, kKindLast = 18046;

int ShownKind(const Look& l) {
    for (int id = kKindFirst; id <= kKindLast; ++id)
        if (l.controls.count(id) && l.controls.at(id).check == BST_CHECKED) return id - kKindFirst;
    return -1;
}

// What the fixture file holds against what the editor showed: range, offset and lock as the look
// shows them, and each component as the editor last showed it while it was selected.
std::string CompareFixture(const Fixture& file, const std::vector<Look>& looks, size_t upTo) {
    const Look& l = looks[upTo];
    std::ostringstream fault;
    auto compare = [&](const char* what, int id, double stored) {
        double shown = 0;
        const std::string& text = l.controls.at(id).text;
        if (!Number(text, shown))
            fault << what << " written as " << stored << " while the field shows \"" << text << "\"; ";
        else if (!Near(shown, stored))
            fault << what << " written as " << stored << ", shown " << text << "; ";
    };
    compare("range from", kMin, file.rangeMin);
    compare("range to", kMax, file.rangeMax);
    compare("offset", kOffset, file.offset);
    if (file.offsetLocked != (l.controls.at(kLock).check == BST_CHECKED)) fault << "lock written otherwise; ";
    const std::vector<std::string>& names = l.controls.at(kEditorList).items;
    std::vector<std::string> stored;
    for (const auto& component : file.components) stored.push_back(Utf8(component.name.Str()));
    if (!names.empty() && names != stored) fault << "the components written are not those listed; ";
    for (const auto& component : file.components) {
        const std::string name = Utf8(component.name.Str());
        bool seenX = false, seenY = false, seenKind = false;
        for (size_t i = upTo + 1; i-- > 0;) {
            const Look& s = looks[i];
            if (s.dialog != l.dialog) continue;
            const Shown& list = s.controls.at(kEditorList);
            if (list.selected < 0 || list.selected >= static_cast<int>(list.items.size()) ||
                list.items[list.selected] != name)
                continue;
            double v = 0;
            if (!seenX && Number(s.controls.at(kX).text, v)) {
                seenX = true;
                if (!Near(v, component.x)) fault << name << " X written " << component.x << ", shown " << v << "; ";
            }
            if (!seenY && Number(s.controls.at(kY).text, v)) {
                seenY = true;
                if (!Near(v, component.y)) fault << name << " Y written " << component.y << ", shown " << v << "; ";
            }
            if (!seenKind && ShownKind(s) >= 0) {
                seenKind = true;
                if (ShownKind(s) != component.kind)
                    fault << name << " kind written " << component.kind << ", shown " << ShownKind(s) << "; ";
            }
        }
    }
    return fault.str();
}

// The last look of the walked dialog before the outputs became what they finally are.
int LastLookBefore(const std::vector<Look>& looks, int dialog, const std::string& final) {
    int last = -1;
    for (size_t i = 0; i < looks.size(); ++i)
        if (looks[i].outputs != final && looks[i].dialog == dialog) last = static_cast<int>(i);
    return last;
}

TEST_F(DialogWalk, TheFixtureEditor) {
    const std::string setup = m_documents + "/Kelvo/fixtures";
    const std::string saved = setup + "/walk.smk";
    Fixture fixture;
    fixture.name = "walk";
    fixture.partName = "clamps";
    fixture.rangeMin = 10;
    fixture.rangeMax = 120;
    for (auto [name, level, x] : {std::tuple{u"Base", 7, 1.0}, std::tuple{u"Jaw", 3, 2.0}}) {
        FixtureComponent c;
        c.name = name;
        c.levels = {level};
        c.x = x;
        c.y = -x;
        c.kind = 5;
        fixture.components.push_back(c);
    }
    fs::copy_file(kelvotest::DataPath("parts/clamps.kpart"), m_root + "/clamps.kpart");

    Family f("fixture editor", "Clampora", 29321);
    f.reset = [&] {
        for (const auto& e : fs::directory_iterator(setup)) fs::remove(e.path());
        WriteFixtureFile(saved, fixture);
        camhost::LoadPartFile(m_root + "/clamps.kpart");
    };
    // The saved fixture opened, and the first component's kind changed.
    f.open = {"toolbar 32778", "choose-file \"" + saved + "\"", "click 18039"};
    f.values = {{kMin, {"12,5", "150"}}, {kMax, {"abc", "150"}}, {kOffset, {"12,5", "7"}}, {kX, {"12,5", "7"}},
                {kY, {"abc", "7"}}};
    f.ways = {{"settings opened and closed", {}, {"toolbar 32788", "click 2"}, true},
              {"disabled: the components deleted", {kX, kY}, {"focus 2", "toolbar 32782", "toolbar 32782"}}};
    f.menus = {{"right-click-row 18012 0", "choose-command 32774"},
               {"right-click-row 18012 0", "choose-command 32775"},
               {"right-click-row 18012 0", "choose-command 32784"}};
    f.inputs = {"choose-file \"" + saved + "\""};
    f.asks = true;
    f.alikeRadios = {kKindFirst};
    f.commit = {"toolbar 32779"};
    f.valid = [](int id, const std::string& text) {
        double v = 0;
        if (!Number(text, v)) return false;
        if (id == kOffset) return v >= -1000 && v <= 1000;
        if (id == kMin || id == kMax) return v >= 0;
        return true;
    };
    f.outputs = [setup] { return FolderBytes(setup, ".smk"); };
    f.written = [&](const std::vector<Look>& looks, const std::string& initial, const std::string& final) {
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return std::string("the fixture was written before the editor showed anything");
        const Fixture file = ReadFixture(saved);
        std::string fault = CompareFixture(file, looks, static_cast<size_t>(k));
        // A field that kept the focus is left by the command that saves, with its effects (the other
        // range end follows): the editor shows them right after.
        const size_t next = static_cast<size_t>(k) + 1;
        if (!fault.empty() && Walking() && Walking()->leave.name == "kept" && next < looks.size() &&
            looks[next].dialog == f.dialog && CompareFixture(file, looks, next).empty())
            fault.clear();
        return fault;
    };
    // Every edit of these fields marks the fixture changed, while it has components.
    f.unsaved = [&](const Case& c, const Look& l) {
        return c.field && f.valid(c.field, c.value) && !l.controls.at(kEditorList).items.empty();
    };
    Walk(f);
}

// ---- archives as the modules write them ----

struct Reader {
    std::string bytes;
    size_t at = 0;
    bool ok = true;
    template <class T>
    T Get() {
        T value{};
        if (at + sizeof(T) > bytes.size()) {
            ok = false;
            return value;
        }
        std::memcpy(&value, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return value;
    }
    // A CString as the archive writes it: a length that widens as it needs, wide text marked.
    std::string Text() {
        bool wide = false;
        uint64_t length = Get<uint8_t>();
        if (length == 0xFF) {
            length = Get<uint16_t>();
            if (length == 0xFFFE) {
                wide = true;
                length = Get<uint8_t>();
                if (length == 0xFF) length = Get<uint16_t>();
            }
            if (length == 0xFFFF) length = Get<uint32_t>();
        }
        std::u16string text;
        for (uint64_t i = 0; i < length && ok; ++i) text.push_back(wide ? Get<uint16_t>() : Get<uint8_t>());
        return Utf8(text);
    }
};

// ---- the renamer's options ----

constexpr int kAppend = 18030, kSetOp = 18031, kStart = 18032, kStepField = 18033, kDigits = 18034, kText = 18035;

bool WholeNumber(const std::string& text, long long lo, long long hi, long long& value) {
    if (text.empty()) return false;
    size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size() && value >= lo && value <= hi;
}

TEST_F(DialogWalk, TheRenamerOptions) {
    const std::string cfg = m_documents + "/Kelvo/retikka.cfg";
    const std::string part = m_root + "/nci-rename.kpart";
    fs::copy_file(kelvotest::BinDir() + "/examples/parts/nci-rename.kpart", part);
    // digits 2, step 1, text PRG, start 5, fixed text, append number.
    std::string stored;
    auto put = [&stored](uint32_t v) { stored.append(reinterpret_cast<const char*>(&v), 4); };
    put(2);
    put(1);
    stored += std::string("\xFF\xFE\xFF\x03P\0R\0G\0", 10);
    put(5);
    for (uint32_t v : {18036u, 1u, 0u, 0u, 0u}) put(v);

    Family f("renamer options", "Retikka", 18030);
    f.reset = [&] {
        kelvotest::WriteText(cfg, stored);
        camhost::LoadPartFile(part);
    };
    f.values = {{kStart, {"12,5", "7"}}, {kStepField, {"abc", "2000", "3"}}, {kDigits, {"two", "3"}},
                {kText, {"ABCDEFGHIJKLMN", "XYZ"}}};
    f.ways = {{"disabled: no number appended", {kStart, kStepField, kDigits}, {"focus 2", "click 18030"}},
              {"disabled: the tool number named", {kText}, {"focus 2", "click 18037"}}};
    f.valid = [](int id, const std::string& text) {
        long long v = 0;
        if (id == kText) return KelvoUtf8ToUtf16(text).size() <= 12;
        if (id == kStepField) return WholeNumber(text, -1000, 1000, v);
        return WholeNumber(text, 0, 0xFFFFFFFFll, v);
    };
    // The settings file, then the operations' NCI names after the run.
    auto names = [] {
        std::string text;
        for (const auto& op : camhost::CurrentMachining().Operations()) text += Utf8(op->nci_name) + "\n";
        return text;
    };
    f.outputs = [cfg, names] {
        const std::string bytes = kelvotest::ReadText(cfg);
        return std::to_string(bytes.size()) + ":" + bytes + names();
    };
    // The two parts of the outputs: the file's bytes and the names.
    auto split = [](const std::string& outputs) {
        const size_t colon = outputs.find(':');
        const size_t size = std::stoul(outputs.substr(0, colon));
        return std::pair{outputs.substr(colon + 1, size), outputs.substr(colon + 1 + size)};
    };
    // The names a run gives with these stored options, the dialog closed at once with OK.
    kelvotest::Library module(kelvotest::AddinPath("Retikka"));
    std::map<std::string, std::string> renamed;
    auto reference = [&](const std::string& options) {
        auto it = renamed.find(options);
        if (it != renamed.end()) return it->second;
        kelvotest::WriteText(cfg, options);
        camhost::LoadPartFile(part);
        kelvotest::Queue({"focus 1", "key enter"});
        camhost::Session::Current().BeginCommand();
        module.Proc<CommandFn>("m_main")(nullptr);
        camhost::Session::Current().Clear();
        return renamed[options] = names();
    };
    f.written = [&](const std::vector<Look>& looks, const std::string& initialBoth, const std::string& finalBoth) {
        if (finalBoth == initialBoth) return std::string();
        const auto [initial, initialNames] = split(initialBoth);
        const auto [final, finalNames] = split(finalBoth);
        if (finalNames != initialNames && finalNames != reference(final))
            return std::string("the operations are named otherwise than the stored options name them");
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, finalBoth);
        if (k < 0) return std::string("retikka.cfg was written before the options showed anything");
        const Look& l = looks[static_cast<size_t>(k)];
        Reader r{final};
        const uint32_t digits = r.Get<uint32_t>();
        const int32_t step = r.Get<int32_t>();
        const std::string text = r.Text();
        const uint32_t start = r.Get<uint32_t>();
        const int32_t mode = r.Get<int32_t>();
        const int32_t append = r.Get<int32_t>();
        Reader before{initial};
        before.Get<uint32_t>();
        before.Get<int32_t>();
        const std::string storedText = before.Text();
        std::ostringstream fault;
        // A field that holds a value is stored as it shows it; a disabled field that holds none
        // keeps what the file held.
        auto number = [&](const char* what, int id, long long got, long long kept) {
            const Shown& shown = l.controls.at(id);
            long long v = 0;
            if (WholeNumber(shown.text, -0x80000000ll, 0xFFFFFFFFll, v)) {
                if (v != got) fault << what << " stored " << got << ", shown " << shown.text << "; ";
            } else if (shown.enabled) {
                fault << what << " stored " << got << " while the field shows \"" << shown.text << "\"; ";
            } else if (got != kept) {
                fault << what << " of a disabled field stored " << got << ", neither shown nor kept; ";
            }
        };
        number("digits", kDigits, digits, 2);
        number("step", kStepField, step, 1);
        number("start", kStart, start, 5);
        const Shown& shownText = l.controls.at(kText);
        if (text != shownText.text && (shownText.enabled || KelvoUtf8ToUtf16(shownText.text).size() <= 12))
            fault << "text stored \"" << text << "\", shown \"" << shownText.text << "\"; ";
        if (text != shownText.text && !shownText.enabled && KelvoUtf8ToUtf16(shownText.text).size() > 12 && text != storedText)
            fault << "text of a disabled field stored \"" << text << "\", neither shown nor kept; ";
        if (append != l.controls.at(kAppend).check) fault << "append stored " << append << "; ";
        int shownMode = 0;
        for (int id = 18036; id <= 18039; ++id)
            if (l.controls.at(id).check == BST_CHECKED) shownMode = id;
        if (mode != shownMode) fault << "mode stored " << mode << ", shown " << shownMode << "; ";
        return fault.str();
    };
    Walk(f);
}

// ---- the head editor and the head list ----

constexpr int kHeadName = 18010, kAName = 18011, kBName = 18012;

struct StoredAxis {
    std::string name;
    double x, y, z, step, min, max;
};
struct StoredHead {
    std::string name;
    StoredAxis a, b;
};

std::vector<StoredHead> ReadHeads(const std::string& bytes) {
    std::vector<StoredHead> heads;
    Reader r{bytes};
    const uint64_t count = r.Get<uint64_t>();
    r.Get<int32_t>();
    auto axis = [&r] {
        StoredAxis a;
        a.name = r.Text();
        a.x = r.Get<double>();
        a.y = r.Get<double>();
        a.z = r.Get<double>();
        a.step = r.Get<double>();
        a.min = r.Get<double>();
        a.max = r.Get<double>();
        return a;
    };
    for (uint64_t i = 0; i < count && r.ok && i < 1000; ++i) {
        StoredHead h;
        h.name = r.Text();
        h.a = axis();
        h.b = axis();
        if (r.ok) heads.push_back(h);
    }
    return heads;
}

TEST_F(DialogWalk, TheHeadEditor) {
    const std::string cfg = m_documents + "/Kelvo/dentaro.cfg";
    Family f("head editor", "Dentaro", 29001);
    f.reset = [&] {
        fs::remove(cfg);
        kelvotest::WriteText(cfg, "");
        camhost::NewPart();
    };
    f.open = {"click 18009"};
    std::map<int, std::vector<std::string>> values;
    for (int id : {18003, 18016}) values[id] = {"12,5", "2"};
    for (int id : {18005, 18017}) values[id] = {"abc", "-90"};
    for (int id : {18006, 18018}) values[id] = {"12,5", "45"};
    for (int id : {18007, 18008, 18009, 18019, 18020, 18021}) values[id] = {"abc", "0.5"};
    for (int id : {kHeadName, kAName, kBName}) values[id] = {"", "Hx"};
    f.values = values;
    f.valid = [](int id, const std::string& text) {
        if (id == kHeadName || id == kAName || id == kBName) return !text.empty();
        double v = 0;
        if (!Number(text, v)) return false;
        if (id == 18003 || id == 18016) return v >= 0.5 && v <= 3;
        if (id == 18005 || id == 18017 || id == 18006 || id == 18018) return v >= -180 && v <= 180;
        return v >= 0 && v <= 1;
    };
    // The list's OK stores the heads (and searches the selected one).
    f.commitDialog = 29000;
    f.commit = {"focus 1", "key enter"};
    f.outputs = [cfg] { return kelvotest::ReadText(cfg); };
    f.written = [&](const std::vector<Look>& looks, const std::string& initial, const std::string& final) {
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return std::string();
        const Look& l = looks[static_cast<size_t>(k)];
        std::ostringstream fault;
        for (const StoredHead& h : ReadHeads(final)) {
            if (h.name.empty()) fault << "a head without a name is stored; ";
            if (h.name != l.controls.at(kHeadName).text) continue;
            const struct {
                int id;
                double stored;
            } numbers[] = {{18003, h.a.step}, {18005, h.a.min}, {18006, h.a.max}, {18007, h.a.x},  {18008, h.a.y},
                           {18009, h.a.z},    {18016, h.b.step}, {18017, h.b.min}, {18018, h.b.max}, {18019, h.b.x},
                           {18020, h.b.y},    {18021, h.b.z}};
            for (const auto& n : numbers) {
                double shown = 0;
                const std::string& text = l.controls.at(n.id).text;
                if (!Number(text, shown))
                    fault << n.id << " stored " << n.stored << " while it shows \"" << text << "\"; ";
                else if (!Near(shown, n.stored))
                    fault << n.id << " stored " << n.stored << ", shown " << text << "; ";
            }
            if (h.a.name != l.controls.at(kAName).text || h.b.name != l.controls.at(kBName).text)
                fault << "axis names stored otherwise; ";
        }
        return fault.str();
    };
    Walk(f);
}

TEST_F(DialogWalk, TheHeadList) {
    const std::string cfg = m_documents + "/Kelvo/dentaro.cfg";
    Family f("head list", "Dentaro", 29000);
    // Two heads stored through the list itself, once.
    {
        kelvotest::Library module(kelvotest::AddinPath("Dentaro"));
        kelvotest::WriteText(cfg, "");
        kelvotest::Queue({"click 18009", "type 18010 First", "focus 1", "key enter", "click 18009", "type 18010 Second",
                          "focus 1", "key enter", "focus 1", "key enter"});
        camhost::Session::Current().BeginCommand();
        module.Proc<CommandFn>("m_main")(nullptr);
        camhost::Session::Current().Clear();
    }
    const std::string heads = kelvotest::ReadText(cfg);
    ASSERT_EQ(ReadHeads(heads).size(), 2u);
    f.reset = [&] {
        kelvotest::WriteText(cfg, heads);
        camhost::NewPart();
    };
    f.commandInputs = {{"click 18009", {"click 2"}}};
    f.valid = [](int, const std::string&) { return true; };
    f.outputs = [cfg] { return kelvotest::ReadText(cfg); };
    Walk(f);
}

// ---- the fixture folder settings, opened from the editor ----

TEST_F(DialogWalk, TheFixtureFolderSettings) {
    const std::string ini = m_documents + "/Kelvo/fixtures.ini";
    fs::create_directories(m_root + "/elsewhere");
    Family f("fixture folder settings", "Clampora", 18026);
    f.reset = [&] {
        fs::remove(ini);
        camhost::LoadPartFile(kelvotest::DataPath("parts/clamps.kpart"));
    };
    f.open = {"toolbar 32788"};
    f.inputs = {"choose-folder \"" + m_root + "/elsewhere\""};
    f.valid = [](int, const std::string&) { return true; };
    f.outputs = [ini] { return kelvotest::ReadText(ini); };
    Walk(f);
}

// ---- the tool holder builder ----

constexpr int kTolerance = 18045, kHolderName = 18048, kSegments = 18051;

// The holders of a tool library, one line each: name, then the stages.
std::string LibraryText(const std::string& path) {
    std::string text;
    if (!fs::exists(path)) return text;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db,
            "SELECT h.name, group_concat(printf('%.4f/%.4f/%.4f', s.first_diameter, s.second_diameter, s.height), ' ') "
            "FROM holders h LEFT JOIN (SELECT * FROM holder_stages ORDER BY position) s ON s.holder_id = h.id "
            "GROUP BY h.id ORDER BY h.id",
            [](void* out, int, char** values, char**) {
                *static_cast<std::string*>(out) += std::string(values[0] ? values[0] : "") + ": " +
                                                   (values[1] ? values[1] : "") + "\n";
                return 0;
            },
            &text, nullptr);
    }
    sqlite3_close(db);
    return text;
}

TEST_F(DialogWalk, TheHolderBuilder) {
    const std::string part = m_root + "/holder.kpart";
    const std::string library = m_root + "/holders.tooldb";
    const std::vector<std::string> pick = {"pick-entity 1 0 -4", "pick-chain 2"};
    const std::vector<std::string> add = {"choose-file \"" + library + "\"", "answer ok"};
    fs::copy_file(kelvotest::BinDir() + "/examples/parts/holder.kpart", part);

    Family f("holder builder", "Gripanta", 29000);
    f.reset = [&] {
        fs::remove(library);
        camhost::LoadPartFile(part);
    };
    f.values = {{kTolerance, {"5 mm", "0.5", "0.05"}}};
    f.commandInputs = {{"click 18046", pick}, {"click 18047", add}};
    f.valid = [](int, const std::string& text) {
        double v = 0;
        return Number(text, v) && v >= 0.02 && v <= 0.2;
    };
    f.outputs = [library] { return LibraryText(library); };

    // What Select shows and Add stores at a tolerance taken in the ordinary way.
    kelvotest::Library module(kelvotest::AddinPath("Gripanta"));
    // By the tolerance's value, as the field shows it in any form.
    std::map<double, std::pair<std::string, std::string>> reference;
    auto toleranceOf = [](const std::string& text) {
        double v = 0;
        return Number(text, v) ? v : -1.0;
    };
    for (const char* tolerance : {"0.1", "0.05"}) {
        f.reset();
        Looks().clear();
        Walked() = &f;
        std::vector<std::string> actions = {"type 18045 " + std::string(tolerance), "key tab", "click 18046", pick[0],
                                            pick[1], "walk-look", "click 18047"};
        actions.insert(actions.end(), add.begin(), add.end());
        kelvotest::Queue(actions);
        camhost::Session::Current().BeginCommand();
        module.Proc<CommandFn>("m_main")(nullptr);
        camhost::Session::Current().Clear();
        Walked() = nullptr;
        ASSERT_EQ(Looks().size(), 1u) << kelvotest::TranscriptText();
        reference[toleranceOf(tolerance)] = {Looks()[0].controls.at(kSegments).text, LibraryText(library)};
    }
    ASSERT_NE(reference[0.1].first, reference[0.05].first) << "the tolerances break the contour alike";

    f.written = [&](const std::vector<Look>& looks, const std::string&, const std::string& final) {
        std::ostringstream fault;
        // Select shows the segments of the tolerance the field shows.
        for (size_t i = 1; i < looks.size(); ++i) {
            const Look& l = looks[i];
            const Look& before = looks[i - 1];
            if (l.dialog != f.dialog || before.dialog != f.dialog) continue;
            const std::string& count = l.controls.at(kSegments).text;
            if (count == before.controls.at(kSegments).text) continue;
            const std::string& tolerance = before.controls.at(kTolerance).text;
            auto it = reference.find(toleranceOf(tolerance));
            if (it == reference.end())
                fault << "Select broke the contour while the tolerance shows \"" << tolerance << "\"; ";
            else if (it->second.first != count)
                fault << "Select shows \"" << count << "\" at tolerance " << tolerance << "; ";
        }
        if (final.empty()) return fault.str();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return fault.str() + "a holder was added before the builder showed anything";
        const Look& l = looks[static_cast<size_t>(k)];
        const std::string& tolerance = l.controls.at(kTolerance).text;
        auto it = reference.find(toleranceOf(tolerance));
        const std::string name = l.controls.at(kHolderName).text;
        if (it == reference.end()) {
            fault << "a holder was added while the tolerance shows \"" << tolerance << "\"; ";
        } else {
            std::string expected = it->second.second;
            const std::string shownName = "holder: ";
            if (expected.rfind(shownName, 0) == 0) expected = name + ": " + expected.substr(shownName.size());
            if (final != expected) fault << "added " << final << " where the dialog shows " << expected << "; ";
        }
        return fault.str();
    };
    // Opened afresh, and then with a profile chosen for the commands that work on one.
    Walk(f);
    f.open = {"click 18046", pick[0], pick[1]};
    f.only = {"click 18047", "click 18049"};
    Walk(f);
}

// ---- the fixture merge ----

constexpr int kMergeList = 18007, kMergeOffset = 18012;

std::string MergedPoints() {
    std::ostringstream text;
    for (DB_LIST_ENT* n = Cnc::Globals::Database::DbStart(); n; n = n->next) {
        const ent& e = *n->eptr;
        if (e.kind == ENT_POINT && e.level == 10) text << e.u.pt.x << " " << e.u.pt.y << " " << e.u.pt.z << "\n";
    }
    return text.str();
}

TEST_F(DialogWalk, TheFixtureMerge) {
    const std::string setup = m_documents + "/Kelvo/fixtures";
    const std::string parts = m_documents + "/Kelvo/parts";
    fs::create_directories(parts);
    const std::u16string ini = KelvoUtf8ToUtf16(m_documents + "/Kelvo/fixtures.ini");
    WritePrivateProfileStringW(u"parts directory", u"dir", KelvoUtf8ToUtf16(parts).c_str(), ini.c_str());
    kelvotest::WriteText(parts + "/vise.kpart",
                         "{\"format\": \"kelvo-part\", \"version\": 1, \"units\": \"mm\", \"levels\": "
                         "[{\"number\": 10, \"name\": \"Jaw\"}], \"entities\": [{\"id\": 1, \"kind\": \"point\", "
                         "\"level\": 10, \"point\": [3, 4, 0]}]}");
    // An open offset and a locked one.
    for (auto [name, offset, locked] : {std::tuple{"a", 0.0, false}, std::tuple{"b", 5.0, true}}) {
        Fixture fixture;
        fixture.name = CString(KelvoUtf8ToUtf16(name).c_str());
        fixture.partName = u"vise";
        fixture.offset = offset;
        fixture.offsetLocked = locked;
        fixture.rangeMax = 100;
        FixtureComponent c;
        c.name = u"Jaw";
        c.levels = {10};
        c.x = 3;
        c.y = 4;
        c.kind = 0;
        fixture.components.push_back(c);
        WriteFixtureFile(setup + "/" + name + ".smk", fixture);
    }

    Family f("fixture merge", "Jigvanta", 29322);
    f.reset = [&] {
        camhost::NewPart();
        op_group* group = camhost::CurrentMachining().AddMachineGroup(u"Machine Group-1", MACHINE_MILL);
        group->stock.shape = 0;
        group->stock.x_size = 100;
        group->stock.y_size = 60;
        group->stock.z_size = 20;
        group->stock.origin = p_3d{0, 0, 0};
        group->stock.StockOriginAnchor = 1;
    };
    f.values = {{kMergeOffset, {"12,5", "7"}}};
    f.ways = {{"folder picker opened and cancelled", {}, {"click 18018", "cancel"}},
              {"disabled: a locked fixture chosen", {kMergeOffset}, {"focus 2", "select 18007 1"}}};
    f.rows = {{kMergeList, 1}};
    f.alikeRadios = {18013};
    f.inputs = {"choose-folder \"" + setup + "\""};
    f.valid = [](int, const std::string& text) {
        double v = 0;
        return Number(text, v) && v >= -1000 && v <= 1000;
    };
    f.outputs = [] { return MergedPoints(); };
    f.written = [&](const std::vector<Look>& looks, const std::string& initial, const std::string& final) {
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return std::string("merged before the dialog showed anything");
        const Look& l = looks[static_cast<size_t>(k)];
        // The open fixture's offset as the field shows it, the locked one's as its file holds it.
        const Shown& list = l.controls.at(kMergeList);
        const bool locked = list.selected == 1;
        double offset = 5;
        if (!locked && !Number(l.controls.at(kMergeOffset).text, offset))
            return "merged while the offset shows \"" + l.controls.at(kMergeOffset).text + "\"";
        std::istringstream merged(final.substr(initial.size()));
        double x, y, z;
        std::ostringstream fault;
        while (merged >> x >> y >> z)
            if (!Near(z, offset)) fault << "merged at height " << z << " while the offset is " << offset << "; ";
        return fault.str();
    };
    Walk(f);
}

// ---- the electrode report ----

constexpr int kPrecision = 18025;

TEST_F(DialogWalk, TheElectrodeReport) {
    const std::string part = m_root + "/electrodes.kpart";
    const std::string settings = m_root + "/settings.xml";
    const std::string backup = m_documents + "/Kelvo/templates/electrodes/backup.xml";
    const std::string report = m_root + "/electrodes.html";
    fs::copy_file(kelvotest::BinDir() + "/examples/parts/electrodes.kpart", part);
    fs::create_directories(m_documents + "/Kelvo/templates/electrodes");

    Family f("electrode report", "Sparvel", 29888);
    f.reset = [&] {
        for (const std::string& file : {settings, backup, report}) fs::remove(file);
        camhost::LoadPartFile(part);
    };
    f.open = {"check-item 18009 0 on"};
    f.values = {{kPrecision, {"-", "abc", "3"}}};
    f.ways = {{"file dialog opened and cancelled", {}, {"click 18028", "cancel"}}};
    f.inputs = {"choose-file \"" + settings + "\""};
    f.valid = [](int, const std::string& text) {
        long long v = 0;
        return WholeNumber(text, -0x80000000ll, 0x7FFFFFFFll, v);
    };
    f.outputs = [=] {
        return kelvotest::ReadText(settings) + "\n" + kelvotest::ReadText(backup) + "\n" + kelvotest::ReadText(report);
    };
    // The settings files hold the precision shown; no file is written while it shows none.
    f.written = [&](const std::vector<Look>& looks, const std::string& initial, const std::string& final) {
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return std::string("written before the report showed anything");
        const std::string& precision = looks[static_cast<size_t>(k)].controls.at(kPrecision).text;
        if (!f.valid(kPrecision, precision)) return "written while the precision shows \"" + precision + "\"";
        for (const std::string& file : {settings, backup}) {
            const std::string xml = kelvotest::ReadText(file);
            if (!xml.empty() && xml.find("<precision value=\"" + precision + "\"") == std::string::npos)
                return file + " holds another precision than " + precision;
        }
        return std::string();
    };
    Walk(f);
}

// ---- the tilt operation's parameters ----

std::string TiltOperations() {
    std::ostringstream text;
    for (const auto& op : camhost::CurrentMachining().Operations())
        text << op->op_idn << " " << static_cast<int>(op->u.addin.direction) << "\n";
    return text.str();
}

TEST_F(DialogWalk, TheTiltParameters) {
    const std::string part = m_root + "/tilt.kpart";
    fs::copy_file(kelvotest::BinDir() + "/examples/parts/tilt.kpart", part);
    Family f("tilt parameters", "Tiltavo", 101);
    f.reset = [&] { camhost::LoadPartFile(part); };
    // Away from the guide: a choice OK stores and Cancel does not.
    f.open = {"select 1010 1"};
    f.commandInputs = {{"click 1009", {"pick-chain 10"}}};
    f.valid = [](int, const std::string&) { return true; };
    f.outputs = [] { return TiltOperations(); };
    // The direction stored is the one the list showed.
    f.written = [&](const std::vector<Look>& looks, const std::string& initial, const std::string& final) {
        if (final == initial) return std::string();
        const int k = LastLookBefore(looks, f.dialog, final);
        if (k < 0) return std::string();
        const int shown = looks[static_cast<size_t>(k)].controls.at(1010).selected;
        const std::string last = final.substr(final.rfind('\n', final.size() - 2) + 1);
        if (std::stoi(last.substr(last.find(' ') + 1)) != shown) return "stored direction " + last + ", shown " + std::to_string(shown);
        return std::string();
    };
    Walk(f);
}

}  // namespace
