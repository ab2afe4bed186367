/*
 * Reads post files 0 to 9 once, in the constructor, and lists those that parse as posts. Each list
 * item carries its file number and raw content, so the accessors answer from the current item
 * alone, without going back to the files. The buttons and item activation end the dialog through
 * done() with a result code; the selection stays readable afterwards for as long as the dialog
 * object lives.
 */
#include "ui/PostListDialog.h"

#include "blog/PostFiles.h"
#include "blog/PostRow.h"
#include "ui/DialogFont.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Where each listed post keeps its file's content.
constexpr int RowRole = Qt::UserRole + 1;

} // namespace

PostListDialog::PostListDialog(const AppState& state, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("postListDialog"));
    setWindowTitle(tr("Published Posts"));
    setFont(DialogFont::windowFont());
    setModal(true);

    auto* label = new QLabel(tr("&Choose a published post:"), this);
    postList = new QListWidget(this);
    postList->setObjectName(QStringLiteral("postList"));
    label->setBuddy(postList);
    // A list is not named by its label's buddy: a screen reader gets the name from here.
    postList->setAccessibleName(tr("Published posts"));
    for (int n = 0; n <= 9; ++n) {
        const QByteArray row = PostFiles::postFileContent(state, n);
        const std::optional<PublishedPost> post = PostRow::parse(row);
        if (!post)
            continue;
        // The headline as the page shows it may hold markup and line breaks; the list shows it
        // on one line, as typed.
        QString headline = post->headline;
        headline.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Passing postList as parent appends the item and gives the list ownership, so rows follow
        // the file numbers.
        auto* item = new QListWidgetItem(
            PostFiles::formatPostDate(post->date) + QStringLiteral("   ") + headline, postList);
        // The file number is stored because skipped files shift the rows: if files 0 and 2 hold no
        // post, file 3 sits in row 1 and chosenPost() still returns 3.
        item->setData(Qt::UserRole, n);
        item->setData(RowRole, row);
    }
    if (postList->count() > 0)
        postList->setCurrentRow(0);

    auto* buttons = new QDialogButtonBox(this);
    editButton = buttons->addButton(tr("&Edit"), QDialogButtonBox::AcceptRole);
    editButton->setObjectName(QStringLiteral("editButton"));
    deleteButton = buttons->addButton(tr("&Delete"), QDialogButtonBox::ActionRole);
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    editButton->setDefault(true);
    // With an empty list only Cancel stays enabled, so Edit and Delete cannot end the dialog
    // without a post.
    const bool any = postList->count() > 0;
    editButton->setEnabled(any);
    deleteButton->setEnabled(any);
    connect(editButton, &QPushButton::clicked, this, [this] { done(ResultEdit); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { done(ResultDelete); });
    // Escape and closing the window go through QDialog's reject(), whose code 0 equals
    // ResultCancel.
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(ResultCancel); });
    // A double click or Return on a post edits it.
    connect(postList, &QListWidget::itemActivated, this, [this] { done(ResultEdit); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(postList);
    layout->addWidget(buttons);
    resize(360, 260);
}

int PostListDialog::count() const {
    return postList->count();
}

int PostListDialog::chosenPost() const {
    const QListWidgetItem* item = postList->currentItem();
    // The fallback is -1 because 0 is a valid file number.
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

QByteArray PostListDialog::chosenRow() const {
    const QListWidgetItem* item = postList->currentItem();
    return item ? item->data(RowRole).toByteArray() : QByteArray();
}

QString PostListDialog::chosenText() const {
    const QListWidgetItem* item = postList->currentItem();
    return item ? item->text() : QString();
}
