// A panel of the main window: a frame with an optional centred caption, a
// colour and a one-pixel bevel, whose children can be docked to its edges.
// Docking also works in other containers (the group boxes, the window).
#pragma once

#include <functional>

#include <QColor>
#include <QFrame>
#include <QString>

enum class DockAlign { Top, Bottom, Left, Right, Client };

// Docks `child` in its parent: top and bottom children keep their height,
// left and right ones their width, a client child takes what is left. Children
// are placed in the order they were docked, per edge (the first bottom child
// lies lowest). The parent's resizes re-arrange them.
void Dock(QWidget* child, DockAlign align);
// Re-arranges the docked children of `parent` now.
void ArrangeDocked(QWidget* parent);

class Panel : public QFrame {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    Panel(QWidget* parent, const QString& name);

    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void SetColor(const QColor& color);
    QColor Color() const;
    void SetBevel(Bevel bevel);
    Bevel GetBevel() const { return bevel_; }

    // Called after every size change, once the docked children are arranged.
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString caption_;
    Bevel bevel_ = Bevel::Raised;
};
