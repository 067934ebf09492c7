/*
 * Docks child widgets to the edges of a container and draws the Panel. Each container gets one
 * DockArranger, a child QObject found again by its object name, which holds the docked children in
 * docking order. A resize re-arranges them, through the arranger's event filter or, for a Panel,
 * through its resizeEvent before OnResize. Each pass places all top children, then bottom, left,
 * right and client ones, each cutting its strip from the area left.
 */
#include "ui/Panel.h"

#include <vector>

#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>

namespace {

// The QPointer turns null when the child is destroyed; Arrange then passes its entry over, and
// entries are never removed.
struct DockedChild {
    QPointer<QWidget> widget;
    DockAlign align;
};

// Lives as a child of a container and keeps its docked children in place.
class DockArranger : public QObject {
public:
    explicit DockArranger(QWidget* container) : QObject(container), container_(container) {
        setObjectName("dockArranger");
        container->installEventFilter(this);
    }

    // Docking a child again changes only its edge, and it keeps its first place in the order.
    void Add(QWidget* child, DockAlign align) {
        for (DockedChild& docked : children_)
            if (docked.widget == child) {
                docked.align = align;
                return;
            }
        children_.push_back({child, align});
    }

    // Worked example: a 200x100 panel with a bevel has the area 198x98 at (1,1). A top child 20
    // high takes (1,1,198,20), and the area's top moves to 21. A bottom child 10 high goes to y
    // 98+1-10 = 89, and the area's bottom moves to 88. A client child gets 198x68 at (1,21).
    // Hidden children take no room, and every client child gets the same rest.
    void Arrange() {
        QRect area = ClientArea();
        for (DockAlign align : {DockAlign::Top, DockAlign::Bottom, DockAlign::Left,
                                DockAlign::Right, DockAlign::Client}) {
            for (const DockedChild& docked : children_) {
                QWidget* w = docked.widget;
                if (w == nullptr || w->isHidden() || docked.align != align) continue;
                switch (align) {
                case DockAlign::Top:
                    w->setGeometry(area.left(), area.top(), area.width(), w->height());
                    area.setTop(area.top() + w->height());
                    break;
                case DockAlign::Bottom:
                    // QRect's bottom() and right() are the last pixel inside, hence the + 1.
                    w->setGeometry(area.left(), area.bottom() + 1 - w->height(), area.width(),
                                   w->height());
                    area.setBottom(area.bottom() - w->height());
                    break;
                case DockAlign::Left:
                    w->setGeometry(area.left(), area.top(), w->width(), area.height());
                    area.setLeft(area.left() + w->width());
                    break;
                case DockAlign::Right:
                    w->setGeometry(area.right() + 1 - w->width(), area.top(), w->width(),
                                   area.height());
                    area.setRight(area.right() - w->width());
                    break;
                case DockAlign::Client:
                    w->setGeometry(area);
                    break;
                }
            }
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A panel arranges from its own resize handler, before its OnResize.
        if (watched == container_ && event->type() == QEvent::Resize &&
            qobject_cast<Panel*>(container_) == nullptr)
            Arrange();
        return false;
    }

private:
    // The inside of the container: a panel's bevel and a group box's frame
    // and title are left free.
    QRect ClientArea() const {
        QRect area = container_->rect();
        if (auto* panel = qobject_cast<Panel*>(container_)) {
            if (panel->GetBevel() != Panel::Bevel::None) area.adjust(1, 1, -1, -1);
        } else if (qobject_cast<QGroupBox*>(container_) != nullptr) {
            // A group box keeps 2 pixels on three sides and one line of its font's height at the
            // top for the title.
            area.adjust(2, container_->fontMetrics().height(), -2, -2);
        }
        return area;
    }

    QWidget* container_;
    std::vector<DockedChild> children_;
};

// Only a direct child counts, so a nested container's arranger is not taken for this one's. With
// create false, a container that nothing was docked in gives null.
DockArranger* ArrangerOf(QWidget* container, bool create) {
    if (container == nullptr) return nullptr;
    auto* arranger = container->findChild<DockArranger*>("dockArranger", Qt::FindDirectChildrenOnly);
    if (arranger == nullptr && create) arranger = new DockArranger(container);
    return arranger;
}

}  // namespace

// The child must already have a parent widget, in which the arranger is made on first use; the
// whole parent is arranged again, not only this child.
void Dock(QWidget* child, DockAlign align) {
    DockArranger* arranger = ArrangerOf(child->parentWidget(), true);
    arranger->Add(child, align);
    arranger->Arrange();
}

void ArrangeDocked(QWidget* parent) {
    if (DockArranger* arranger = ArrangerOf(parent, false)) arranger->Arrange();
}

Panel::Panel(QWidget* parent, const QString& name) : QFrame(parent) {
    setObjectName(name);
    // This lets the Window colour set by SetColor be painted as the background.
    setAutoFillBackground(true);
}

void Panel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void Panel::SetColor(const QColor& color) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

QColor Panel::Color() const { return palette().color(QPalette::Window); }

void Panel::SetBevel(Bevel bevel) {
    bevel_ = bevel;
    // The bevel decides the one-pixel inset of the docking area, so the docked children move with
    // it.
    ArrangeDocked(this);
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The outline lies one pixel in at the right and bottom, so the lines fall on the last pixel
    // row and column. Lowered swaps the colours, which puts the dark lines at the top and left.
    QRect outline = rect().adjusted(0, 0, -1, -1);
    if (bevel_ != Bevel::None) {
        QColor light = palette().color(QPalette::Light);
        QColor dark = palette().color(QPalette::Dark);
        if (bevel_ == Bevel::Lowered) std::swap(light, dark);
        painter.setPen(light);
        painter.drawLine(outline.topLeft(), outline.topRight());
        painter.drawLine(outline.topLeft(), outline.bottomLeft());
        painter.setPen(dark);
        painter.drawLine(outline.bottomLeft(), outline.bottomRight());
        painter.drawLine(outline.topRight(), outline.bottomRight());
    }
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, caption_);
    }
}

void Panel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    ArrangeDocked(this);
    if (OnResize) OnResize();
}
