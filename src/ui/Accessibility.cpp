/*
 * Makes worded sliders, the picture panel and menu items readable to assistive technology through
 * Qt's accessibility framework. One factory function is registered with Qt, which calls it with a
 * class name and an object and gets back an adapter, or nullptr to let Qt look elsewhere. A
 * slider's words and amounts live in a child object of the slider, which the adapter looks up at
 * each read, so they must be attached before Qt asks for the interface. Menu item adapters read
 * their action live and also send events when its state, caption or hint changes.
 */
#include "ui/Accessibility.h"

#include "ui/PicturePanel.h"
#include "ui/TextFit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Held by a slider as its child: how the slider's value reads.
class SliderWording : public QObject {
public:
    // The slider owns this object as its parent. Both functions take the slider's bare step, are
    // called on each read without a check for an empty one, and so must be set and keep whatever
    // they capture alive until the slider goes or gets another wording.
    SliderWording(QSlider* slider, std::function<QString(int)> wording,
                  std::function<double(int)> amount)
        : QObject(slider), m_wording(std::move(wording)), m_amount(std::move(amount)) {}
    QString wording(int value) const { return m_wording(value); }
    double amount(int value) const { return m_amount(value); }

private:
    std::function<QString(int)> m_wording;
    std::function<double(int)> m_amount;
};

SliderWording* wordingOf(QObject* slider) {
    return slider->findChild<SliderWording*>(QString(), Qt::FindDirectChildrenOnly);
}

// A slider that reads as its label: "200 px" for its value, 200 as its number. Its value is
// also its text, so that a client reading the text interface (as AT-SPI offers no text of a value)
// gets the same words.
class WordedSliderAccessible : public QAccessibleWidget,
                               public QAccessibleValueInterface,
                               public QAccessibleTextInterface {
public:
    explicit WordedSliderAccessible(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Each interface is a separate base at its own address inside the object, and the caller gets
    // only a void pointer. The static_cast picks the matching base; returning plain this would
    // hand out the wrong one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Value)
            return wording();
        return QAccessibleWidget::text(type);
    }

    // The value interface, in the label's amounts.
    QVariant currentValue() const override { return amountOf(slider()->value()); }
    QVariant maximumValue() const override { return amountOf(slider()->maximum()); }
    QVariant minimumValue() const override { return amountOf(slider()->minimum()); }
    // The steps may lie unevenly in the label's amounts, so this is the smallest gap between
    // neighbours: amounts 100, 150 and 400 have gaps of 50 and 250 and give 50. It walks the whole
    // range of the slider.
    QVariant minimumStepSize() const override {
        double smallest = std::numeric_limits<double>::max();
        for (int value = slider()->minimum(); value < slider()->maximum(); ++value)
            smallest = std::min(smallest, std::abs(amountOf(value + 1) - amountOf(value)));
        // With an empty range the loop never runs and smallest still holds the largest double, so
        // 0 is reported instead.
        return slider()->minimum() < slider()->maximum() ? smallest : 0.0;
    }
    // Turns an amount back into a step by trying each one, as the amount function has no inverse.
    // With amounts 100, 200 and 400 a wanted 300 is 100 away from both 200 and 400; the strict
    // comparison keeps the first, 200. A value that is no number converts to 0 and selects the
    // step nearest to that.
    void setCurrentValue(const QVariant& value) override {
        const double wanted = value.toDouble();
        int nearest = slider()->value();
        double distance = std::numeric_limits<double>::max();
        for (int step = slider()->minimum(); step <= slider()->maximum(); ++step) {
            const double off = std::abs(amountOf(step) - wanted);
            if (off < distance) {
                distance = off;
                nearest = step;
            }
        }
        // Going through the slider itself emits its usual valueChanged signal, so the program
        // follows as it does when the slider is dragged.
        slider()->setValue(nearest);
    }

    // The text interface: the value's words, read only, without a cursor or selection.
    void selection(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Returns the words from startOffset up to, but not including, endOffset. For "200 px",
    // offsets 4 and -1 become 4 and 6 and give "px".
    QString text(int startOffset, int endOffset) const override {
        const QString words = wording();
        // A negative or too large end means the end of the text. This has to come before the clamp
        // below, which needs an upper bound that is not under 0.
        if (endOffset < 0 || endOffset > words.size())
            endOffset = int(words.size());
        startOffset = std::clamp(startOffset, 0, endOffset);
        return words.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(wording().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // Reports the whole text as one run without attributes, so that a client stepping from run to
    // run finishes after the first.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
    QString wording() const {
        const SliderWording* words = wordingOf(slider());
        // Without a wording the bare step is read out; amountOf() falls back the same way, so
        // words and number still agree.
        return words ? words->wording(slider()->value()) : QString::number(slider()->value());
    }
    double amountOf(int value) const {
        const SliderWording* words = wordingOf(slider());
        return words ? words->amount(value) : value;
    }
};

// The picture panel as a push button named by its picture (the panel keeps its accessible name
// up to date); pressing it chooses a picture, as Return and Space on the focused panel do. The
// label inside it that shows the picture is part of the button, no child of its own.
class PicturePanelAccessible : public QAccessibleWidget {
public:
    explicit PicturePanelAccessible(PicturePanel* panel)
        : QAccessibleWidget(panel, QAccessible::Button) {}

    // The four overrides from here on must tell the same story: a count of 0 with a child still
    // found by index or by position would contradict itself.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // Press goes first in the list, ahead of the actions that the base class offers, and is
        // left out while the panel is disabled.
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& actionName) override {
        // The enabled state is checked again here, because a client may act on a list of actions
        // it fetched before the panel was disabled.
        if (actionName == pressAction() && widget()->isEnabled()) {
            static_cast<PicturePanel*>(widget())->choosePicture();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
    QStringList keyBindingsForAction(const QString& actionName) const override {
        if (actionName == pressAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }
};

// An item of the menu bar or of a menu, spoken by its caption without the " |" separators. It
// stands in for the interface that Qt gives menu items, which reads the caption as it shows.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Takes the widget that shows the action as well as the action, because geometry, visibility
    // and the active item are known only to the bar or menu.
    MenuItemAccessible(QWidget* owner, QAction* action) : m_owner(owner), m_action(action) {
        tellChanges(action);
    }

    bool isValid() const override { return m_owner && m_action; }
    // The action, not the widget, identifies this interface: the events sent in tellChanges() name
    // the same object, and that is how Qt leads a client from the event back to this item.
    QObject* object() const override { return m_action; }
    QWindow* window() const override {
        if (!m_owner)
            return nullptr;
        // A popup menu has a native window of its own, while a menu bar usually sits inside its
        // top-level widget and has none; then that widget's window is used.
        if (QWindow* own = m_owner->windowHandle())
            return own;
        return m_owner->window()->windowHandle();
    }

    // The only child an item can have is its submenu, so a point counts only when it falls inside
    // the submenu's own rectangle, not the item's.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* menu = child(0);
        return menu && menu->rect().contains(x, y) ? menu : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(m_owner.data());
    }
    QAccessibleInterface* child(int index) const override {
        if (index == 0 && m_action->menu())
            return QAccessible::queryAccessibleInterface(m_action->menu());
        return nullptr;
    }
    int childCount() const override { return m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }

    QString text(QAccessible::Text type) const override {
        switch (type) {
        case QAccessible::Name:
            return Accessibility::menuItemName(m_action->text());
        case QAccessible::Description:
            // The hint that the status bar shows for the item.
            return m_action->statusTip();
        case QAccessible::Accelerator:
            // An explicit shortcut wins. Without one the mnemonic in the raw caption is used,
            // which makes "&File" Alt+F where the platform has mnemonics; that is why the caption
            // is not cleaned with menuItemName() here.
            if (!m_action->shortcut().isEmpty())
                return m_action->shortcut().toString(QKeySequence::NativeText);
            return QKeySequence::mnemonic(m_action->text()).toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        QRect area;
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            area = bar->actionGeometry(m_action);
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            area = menu->actionGeometry(m_action);
        // actionGeometry() counts from the owner's corner, while accessibility wants screen
        // coordinates: an item at (10, 5) in a menu at (100, 50) is reported at (110, 55).
        return area.translated(m_owner->mapToGlobal(QPoint(0, 0)));
    }
    QAccessible::Role role() const override {
        return m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!m_owner->isVisible() || !m_action->isVisible())
            state.invisible = true;
        QAction* active = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data()))
            active = bar->activeAction();
        else if (auto* menu = qobject_cast<QMenu*>(m_owner.data()))
            active = menu->activeAction();
        // Keyboard focus does not sit on actions, so the item that the bar or menu currently has
        // active is the one reported as focused.
        if (active == m_action)
            state.focused = true;
        if (m_owner->style()->styleHint(QStyle::SH_Menu_MouseTracking))
            state.hotTracked = true;
        if (m_action->isSeparator() || !m_action->isEnabled())
            state.disabled = true;
        state.checkable = m_action->isCheckable();
        state.checked = m_action->isChecked();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!m_action || m_action->isSeparator())
            return {};
        // An item with a submenu offers to show it, any other item to be pressed; a separator
        // offers nothing.
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString& actionName) override {
        if (!m_action->isEnabled())
            return;
        if (actionName == pressAction()) {
            m_action->trigger();
            return;
        }
        if (actionName != showMenuAction())
            return;
        // Show menu works as a toggle: asked for while the submenu is open, it closes it.
        if (m_action->menu() && m_action->menu()->isVisible()) {
            m_action->menu()->hide();
        } else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data())) {
            bar->setActiveAction(m_action);
        } else if (auto* menu = qobject_cast<QMenu*>(m_owner.data())) {
            menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A screen reader keeps what it learnt of an item until it is told of a change: the
    // command lock enables and disables items, and UPLOAD POST changes its caption and hint.
    static void tellChanges(QAction* action) {
        // The state in such an event marks which flags changed, not their new values. So disabled
        // is set both when the action is enabled and when it is disabled, and the client then asks
        // state() for the current value.
        const auto tellState = [action](bool invisible) {
            QAccessible::State changed;
            changed.disabled = !invisible;
            changed.invisible = invisible;
            QAccessibleStateChangeEvent event(action, changed);
            QAccessible::updateAccessibility(&event);
        };
        QObject::connect(action, &QAction::enabledChanged, action,
                         [tellState] { tellState(false); });
        QObject::connect(action, &QAction::visibleChanged, action,
                         [tellState] { tellState(true); });
        // The changed signal fires for many properties of an action, so the lambda keeps the last
        // name and hint announced and sends an event only when one differs. It is mutable to
        // update those copies. The comparison uses the spoken name, so a caption that changes only
        // in its separators is not announced.
        QObject::connect(action, &QAction::changed, action,
                         [action, name = Accessibility::menuItemName(action->text()),
                          description = action->statusTip()]() mutable {
                             const QString newName = Accessibility::menuItemName(action->text());
                             if (newName != name) {
                                 name = newName;
                                 QAccessibleEvent event(action, QAccessible::NameChanged);
                                 QAccessible::updateAccessibility(&event);
                             }
                             if (action->statusTip() != description) {
                                 description = action->statusTip();
                                 QAccessibleEvent event(action, QAccessible::DescriptionChanged);
                                 QAccessible::updateAccessibility(&event);
                             }
                         });
    }

    // Guarded pointers, as an interface does not own what it describes and may still be held when
    // the menu or action is deleted; they turn null then, and isValid() reports it.
    QPointer<QWidget> m_owner;
    QPointer<QAction> m_action;
};

// The menu bar or menu that shows action.
QWidget* menuOwnerOf(QAction* action) {
    // An action can be shown in several places, such as a menu and a tool bar. Only menu bars and
    // menus count here, and the first one found wins.
    for (QObject* shown : action->associatedObjects())
        if (qobject_cast<QMenuBar*>(shown) || qobject_cast<QMenu*>(shown))
            return static_cast<QWidget*>(shown);
    return nullptr;
}

// Qt calls this with the object's own class name and then with those of its base classes until
// some factory answers. A subclass of QSlider therefore still arrives here under the key
// "QSlider". Ownership of the new interface passes to Qt.
QAccessibleInterface* interfaceFor(const QString& key, QObject* object) {
    if (key == QLatin1String("QAction")) {
        auto* action = qobject_cast<QAction*>(object);
        QWidget* owner = action ? menuOwnerOf(action) : nullptr;
        // An action that no menu or menu bar shows gets no interface from here.
        return owner ? new MenuItemAccessible(owner, action) : nullptr;
    }
    if (key == QLatin1String("QSlider")) {
        auto* slider = qobject_cast<QSlider*>(object);
        return slider && wordingOf(slider) ? new WordedSliderAccessible(slider) : nullptr;
    }
    if (key == QLatin1String("PicturePanel")) {
        if (auto* panel = qobject_cast<PicturePanel*>(object))
            return new PicturePanelAccessible(panel);
    }
    return nullptr;
}

} // namespace

namespace Accessibility {

void install() {
    // The initialiser of a local static runs once, so repeated calls register the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(interfaceFor);
        return true;
    }();
    Q_UNUSED(installed);
}

void setValueWording(QSlider* slider, std::function<QString(int)> wording,
                     std::function<double(int)> amount) {
    // The factory must be registered and the new wording attached before the query below, since
    // that query may itself create the slider's interface through interfaceFor(), which looks for
    // the wording.
    install();
    // A slider keeps one wording at a time; the former goes before the new one is attached, and
    // deleting nullptr does nothing when there was none.
    delete wordingOf(slider);
    new SliderWording(slider, std::move(wording), std::move(amount));
    // An interface that Qt made for the slider before (its range was set, with accessibility on)
    // would go on reading the bare step: it gives way to the worded one.
    if (QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(slider);
        existing && !dynamic_cast<WordedSliderAccessible*>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

QString menuItemName(const QString& caption) {
    QString name = TextFit::shownText(caption);
    // Only a bar with a space before it is removed, so "A|B" keeps its bar. Trimming comes last
    // because the removal can leave a space at an end: " | FILE" becomes " FILE" and then "FILE".
    name.replace(QLatin1String(" |"), QString());
    return name.trimmed();
}

} // namespace Accessibility
