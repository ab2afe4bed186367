#pragma once

#include <QDialog>

struct AppState;
class QListWidget;
class QPushButton;

// "Published Posts": the ten published posts by date and headline, newest first, to choose one
// to correct (Edit) or to take out of the blog (Delete). Post files that hold no post, such as
// the placeholders of a new blog, are not listed.
class PostListDialog : public QDialog {
    Q_OBJECT
public:
    // Modal results of its buttons.
    static constexpr int ResultCancel = 0;
    static constexpr int ResultEdit = 1;
    static constexpr int ResultDelete = 2;

    explicit PostListDialog(const AppState& state, QWidget* parent = nullptr);

    // The number of listed posts.
    int count() const;
    // The chosen post's place: 0 for file0.htm .. 9; -1 when none is chosen.
    int chosenPost() const;
    // The chosen post as the list shows it ("22.Sep.14  Headline").
    QString chosenText() const;
    // The chosen post's file content as it was listed: the post is found by it again.
    QByteArray chosenRow() const;

    QListWidget* postList;
    QPushButton* editButton;
    QPushButton* deleteButton;
    QPushButton* cancelButton;
};
