// The controls of a tool window, independent of any toolkit: every named
// control with its kind, caption, place (page / group / row) and value, plus
// the handlers bound to its buttons. The Qt view builds its widgets from here
// and keeps both sides in step; the command-line runner and the tests read and
// set values through the same registry.
//
// Placing controls. A page, a group box and the window itself show their
// controls in rows, one row per command family or line of fields:
//   - a control registered with a container (page, group or "" for the window)
//     starts a new row of that container;
//   - beside(X) puts it in X's row, right of X (after what already stands
//     beside X): a reset beside its import, a "?" beside the command or field
//     it explains, a note label beside its button, a field beside the button
//     that captions it;
//   - below(X) starts a new row right under X's row, in X's column (a hint
//     under its field).
// So a command row is one registration call per control, in the order they stand:
//     c.addButton("ButtonImportCauMag1", "Import CauMag1", "GroupMovements", [&] { ... });
//     c.addButton("ButtonAzzCauMag1", "Azzera CauMag1", beside("ButtonImportCauMag1"), [&] { ... });
//     c.addButton("ButtonHelpCauMag1", "?", beside("ButtonAzzCauMag1"), [&] { ... });
// A container shows its rows in order; consecutive rows share a grid (imports,
// resets and "?" line up), consecutive group boxes stand side by side, and a
// long run of either is spread over columns so that the window shows all of it
// at its design size. A control beside or below one that does not exist (yet)
// is not shown, nor is a group box or page with nothing shown in it; the runner
// still reaches every control by name. A window may rearrange what its command
// groups registered with place(): its page design (the import workspace's is
// kDesign in ImportBDE/form_import.cpp, which also names the sections of
// "Pagina 1"); rows placed that way come first in their container.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivona {

enum class ControlKind {
    PageControl,  // holds pages; its text is the active page's name
    Page,         // a page of a page control (order matters)
    Group,        // a group box
    Label,
    Button,
    Edit,         // single-line text
    DateEdit,     // TEditData: self-completing dd/mm/yyyy field
    CheckBox,
    ComboBox,
    SpinEdit,
    Memo,         // multi-line text / run log
    ProgressBar,  // 0..100
    Grid,         // read-only rows of texts
};

const char* controlKindName(ControlKind kind);

struct Control {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string caption;  // page/group/label/button/check box text; the label beside a field
    std::string parent;   // page or group name; empty = the window itself

    // Values (the ones that apply to the kind).
    std::string text;                // Edit, DateEdit, ComboBox (current text)
    std::vector<std::string> lines;  // Memo
    std::vector<std::string> items;  // ComboBox
    bool checked = false;            // CheckBox
    int number = 0;                  // SpinEdit, ProgressBar
    int minimum = 0, maximum = 100;  // SpinEdit, ProgressBar
    std::vector<std::string> columns;             // Grid
    std::vector<std::vector<std::string>> rows;   // Grid

    // Row placement (see the top of this file): at most one of the two is set.
    std::string beside;  // stands right of this control, in its row
    std::string below;   // starts a row right under this control's row
    int designOrder = 0;  // order given by place(); 0 = registration order

    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
    bool password = false;       // Edit: the view shows dots, not the text typed
    bool editableCombo = false;  // ComboBox: free text allowed (else drop-down list)
    std::string hint;

    // Button handler; a button with a handler is a command.
    std::function<void()> handler;
    bool isCommand() const { return kind == ControlKind::Button && static_cast<bool>(handler); }

    // Memo text: the lines joined with "\n".
    std::string memoText() const;
};

// A grid as text: the column names, then one line per row, values separated
// by tabs (a tab, line break or backslash inside a value written as \t, \n,
// \\). The runner prints a window's grids this way after each command.
std::vector<std::string> gridLines(const Control& grid);

// Thrown for a control name the window does not have, or a value its kind
// cannot take (message in Italian, shown as is by the runner).
class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What changed, for the view that mirrors the registry.
enum class ControlChange { Added, Value, State, Removed, Moved };

// Where a control is registered: a container (page, group, "" = the window),
// or beside / below another control (then in that control's container; the
// container given is used while that control does not exist).
struct Place {
    std::string parent;
    std::string beside;
    std::string below;
    Place() = default;
    Place(const char* container) : parent(container) {}
    Place(std::string container) : parent(std::move(container)) {}
};
Place beside(std::string companion, std::string container = {});
Place below(std::string anchor, std::string container = {});

class Controls {
public:
    // --- construction (in display order) ---
    // The place of a control is its container's name or beside(...) / below(...).
    Control& add(Control c);  // ControlError on a duplicate name
    Control& addPageControl(const std::string& name, const Place& place = {});
    Control& addPage(const std::string& name, const std::string& caption, const std::string& pageControl = {});
    Control& addGroup(const std::string& name, const std::string& caption, const Place& place);
    Control& addLabel(const std::string& name, const std::string& caption, const Place& place);
    Control& addButton(const std::string& name, const std::string& caption, const Place& place,
                       std::function<void()> handler = {});
    Control& addEdit(const std::string& name, const std::string& caption, const Place& place,
                     const std::string& text = {});
    Control& addDateEdit(const std::string& name, const std::string& caption, const Place& place,
                         const std::string& text = {});
    Control& addCheckBox(const std::string& name, const std::string& caption, const Place& place,
                         bool checked = false);
    Control& addComboBox(const std::string& name, const std::string& caption, const Place& place,
                         std::vector<std::string> items = {}, bool editable = false);
    Control& addSpinEdit(const std::string& name, const std::string& caption, const Place& place, int minimum,
                         int maximum, int value);
    Control& addMemo(const std::string& name, const std::string& caption, const Place& place,
                     bool readOnly = false);
    Control& addProgressBar(const std::string& name, const std::string& caption, const Place& place);
    Control& addGrid(const std::string& name, const std::string& caption, const Place& place,
                     std::vector<std::string> columns = {});

    // Moves a registered control (a page design arranging what the command
    // groups registered): to a container, or beside / below another control.
    // Its rows then come first in the container, in the order of these calls.
    // Nothing happens when the control does not exist.
    void place(const std::string& name, const Place& place);

    // Binds (or replaces) the handler of a button.
    void bind(const std::string& button, std::function<void()> handler);

    // --- look-up ---
    bool has(const std::string& name) const { return find(name) != nullptr; }
    Control* find(const std::string& name);
    const Control* find(const std::string& name) const;
    Control& at(const std::string& name);  // ControlError when missing
    const Control& at(const std::string& name) const;
    // Every control in display order, and the direct children of one parent.
    std::vector<const Control*> all() const;
    std::vector<const Control*> children(const std::string& parent) const;
    std::vector<std::string> pages() const;  // page names in order (all page controls)
    std::vector<std::string> pages(const std::string& pageControl) const;
    // Makes a page the active one of its page control.
    void setActivePage(const std::string& page);
    std::string activePage(const std::string& pageControl) const;
    // The page a control lies on (through its groups); empty when outside the pages.
    std::string pageOf(const std::string& name) const;

    // The rows of a container in display order, each from its first control
    // to the last one beside it. A control beside or below one that does not
    // exist is in no row.
    using Row = std::vector<const Control*>;
    std::vector<Row> rows(const std::string& container) const;
    // The row a control stands in (empty when it is in none).
    Row rowOf(const std::string& name) const;

    // A command by its control name, or by its caption (ignoring "&" and letter
    // case). Empty when nothing matches; several names when the caption is shared.
    std::vector<std::string> findCommands(const std::string& nameOrCaption) const;
    std::vector<std::string> commandNames() const;

    // Removes a page (or group) with everything on it.
    void remove(const std::string& name);

    // --- values (each notifies the view) ---
    std::string text(const std::string& name) const;  // Edit/DateEdit/ComboBox text, Memo text, Label caption
    void setText(const std::string& name, const std::string& text);
    bool checked(const std::string& name) const;
    void setChecked(const std::string& name, bool checked);
    int number(const std::string& name) const;
    void setNumber(const std::string& name, int value);  // spin edit / progress bar, kept in range
    void setCaption(const std::string& name, const std::string& caption);
    void setItems(const std::string& name, std::vector<std::string> items);
    void setLines(const std::string& name, std::vector<std::string> lines);
    void appendLine(const std::string& name, const std::string& line);
    void setRows(const std::string& name, std::vector<std::vector<std::string>> rows);
    void setColumns(const std::string& name, std::vector<std::string> columns);
    void setEnabled(const std::string& name, bool enabled);
    void setVisible(const std::string& name, bool visible);
    void setReadOnly(const std::string& name, bool readOnly);

    // The runner's --set: text for fields, 1/0 for a check box, the text of a
    // combo box (one of its items unless it is editable), a whole number for a
    // spin edit. ControlError when the control is missing or the value does
    // not fit its kind.
    void setValue(const std::string& name, const std::string& value);

    // The view's hook: called after every change with the control and what changed.
    using Listener = std::function<void(const Control&, ControlChange)>;
    void setListener(Listener listener) { listener_ = std::move(listener); }

private:
    void notify(const Control& c, ControlChange change) const;
    Control& checkedAt(const std::string& name, std::initializer_list<ControlKind> kinds);
    Control make(const std::string& name, ControlKind kind, const std::string& caption, const Place& place) const;
    const Control* rowStart(const Control& c) const;
    void followAnchors(const std::string& name);

    std::vector<std::unique_ptr<Control>> controls_;  // display order
    std::map<std::string, Control*> byName_;
    Listener listener_;
    int placed_ = 0;  // place() calls so far
};

}  // namespace brivona
