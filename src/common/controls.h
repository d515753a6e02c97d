// The controls of a tool window, independent of any toolkit: every named
// control with its kind, caption, place (page / group) and value, plus the
// handlers bound to its buttons. The Qt view builds its widgets from here and
// keeps both sides in step; the command-line runner and the tests read and set
// values through the same registry.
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

    bool enabled = true;
    bool visible = true;
    bool readOnly = false;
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
enum class ControlChange { Added, Value, State, Removed };

class Controls {
public:
    // --- construction (in display order) ---
    Control& add(Control c);  // ControlError on a duplicate name
    Control& addPageControl(const std::string& name, const std::string& parent = {});
    Control& addPage(const std::string& name, const std::string& caption, const std::string& pageControl = {});
    Control& addGroup(const std::string& name, const std::string& caption, const std::string& parent);
    Control& addLabel(const std::string& name, const std::string& caption, const std::string& parent);
    Control& addButton(const std::string& name, const std::string& caption, const std::string& parent,
                       std::function<void()> handler = {});
    Control& addEdit(const std::string& name, const std::string& caption, const std::string& parent,
                     const std::string& text = {});
    Control& addDateEdit(const std::string& name, const std::string& caption, const std::string& parent,
                         const std::string& text = {});
    Control& addCheckBox(const std::string& name, const std::string& caption, const std::string& parent,
                         bool checked = false);
    Control& addComboBox(const std::string& name, const std::string& caption, const std::string& parent,
                         std::vector<std::string> items = {}, bool editable = false);
    Control& addSpinEdit(const std::string& name, const std::string& caption, const std::string& parent,
                         int minimum, int maximum, int value);
    Control& addMemo(const std::string& name, const std::string& caption, const std::string& parent,
                     bool readOnly = false);
    Control& addProgressBar(const std::string& name, const std::string& caption, const std::string& parent);
    Control& addGrid(const std::string& name, const std::string& caption, const std::string& parent,
                     std::vector<std::string> columns = {});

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

    std::vector<std::unique_ptr<Control>> controls_;  // display order
    std::map<std::string, Control*> byName_;
    Listener listener_;
};

}  // namespace brivona
