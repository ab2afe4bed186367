#pragma once

#include <QFrame>

class QLabel;
struct AppState;
class Shell;

// The picture panel "Panel_back" with the picture control "Image1" inside it. While no picture
// is loaded the panel's caption shows through.
class PicturePanel : public QFrame {
    Q_OBJECT
public:
    PicturePanel(AppState& state, Shell& shell, QWidget* parent = nullptr);

    QLabel* Image1;

    // A picture counts as present when one has been loaded.
    bool HasPicture() const;

signals:
    void Image1Click();
    void Image1MouseUp();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    Shell& m_shell;
    QImage m_picture;
};
