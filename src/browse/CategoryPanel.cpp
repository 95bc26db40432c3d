/*
 * Builds one category's group box: a find row, the list of titles and a column of read-only detail
 * boxes. The constructor looks the category up by number and takes captions, object names and
 * layout from that entry, so one class serves categories with different fields. Boxes for the
 * vote, the publisher and the flag are made only where the layout has them, and showRecord tests
 * their pointers before filling them. The panel reports selections and double clicks through its
 * own signals; it doesn't load a record itself, but shows the one passed to showRecord.
 */
#include "CategoryPanel.h"

#include "CategoryList.h"
#include "FlagBox.h"
#include "TitleListModel.h"
#include "presentation/Twips.h"
#include "store/CategoryTable.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Where the detail boxes stand, in twips within the panel. Which boxes a
// panel has comes from its layout's fields (layoutInfo).
struct DetailPlaces {
    QRect number, note;
    // Stays 360 twips above the note box in both layouts: 2160 for a note at 2520, 1200 for one at
    // 1560.
    int noteLabelTop;
};

// Ends at 7260 + 1875 = 9135, the same right edge as the publisher and note boxes (5400 + 3735).
constexpr QRect kVote{7260, 600, 1875, 405};
constexpr QRect kPublisher{5400, 1560, 3735, 405};
constexpr int kFlagTop = 4560;

DetailPlaces placesFor(const LayoutInfo& info)
{
    // The number leaves room for the vote beside it; the note takes the
    // publisher's place where there is none, and stops short of the flag's
    // check box where there is one.
    const int noteTop = info.hasPublisher() ? 2520 : 1560;
    // With publisher and flag the note is 4485 - 2520 = 1965 twips high; with neither it is 4845 -
    // 1560 = 3285. The 4485 limit leaves 75 twips above the flag at kFlagTop.
    const int noteBottom = info.hasFlag() ? 4485 : 4845;
    return {{5400, 600, info.hasVote() ? 1875 : 3735, 405},
            {5400, noteTop, 3735, noteBottom - noteTop},
            info.hasPublisher() ? 2160 : 1200};
}

QRect place(const QRect& twips)
{
    return twipRect(twips.x(), twips.y(), twips.width(), twips.height());
}

// Position is given in twips, but the size comes from the text, so the font must be set before
// adjustSize measures it.
QLabel* label(QWidget* parent, const QString& text, int left, int top, double points = 12)
{
    auto* l = new QLabel(text, parent);
    l->setFont(programFont(QStringLiteral("MS Sans Serif"), points));
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

// `start` is what the box shows until showRecord first replaces it; the constructor passes the
// field's own label.
QLineEdit* detailBox(QWidget* parent, const QString& name, const QRect& twips, const QString& start)
{
    auto* box = new QLineEdit(start, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFont(programFont(QStringLiteral("MS Sans Serif"), 12));
    box->setGeometry(place(twips));
    return box;
}

}  // namespace

CategoryPanel::CategoryPanel(int cat, QWidget* parent) : QGroupBox(parent), cat_(cat)
{
    const Category& c = ::category(cat);
    const QString stem = QLatin1String(c.listStem);
    const QString detail = QLatin1String(c.detailStem);
    // Moves 120 twips from the button to the find box. Either way the button ends at 5055 (4440 +
    // 615 or 4320 + 735), so the reset button at 5040 needs no second position.
    const bool wide = c.wideFindBox;

    setObjectName(QStringLiteral("Frame1(%1)").arg(c.panelIndex));
    setTitle(QString::fromUtf8(c.frameCaption));
    setGeometry(twipRect(60, 960, 9255, 4935));

    findBox_ = new QLineEdit(this);
    findBox_->setObjectName(QStringLiteral("findtxt") + stem);
    findBox_->setGeometry(twipRect(120, 240, wide ? 4335 : 4215, 285));
    findBox_->setAccessibleName(QStringLiteral("Testo da trovare"));

    findButton_ = new QPushButton(QStringLiteral("&Trova"), this);
    findButton_->setObjectName(QStringLiteral("findbutt") + stem);
    findButton_->setGeometry(wide ? twipRect(4440, 240, 615, 255) : twipRect(4320, 240, 735, 255));
    findButton_->setToolTip(
        QStringLiteral("Trova i titoli contenenti la stringa di lettere specificate nella "
                       "casella di testo a sinistra di questo pulsante"));

    resetButton_ = new QPushButton(QString(QChar(0x21BA)), this);  // a circular arrow
    resetButton_->setObjectName(QStringLiteral("rfindbutt") + stem);
    resetButton_->setGeometry(twipRect(5040, 240, 255, 255));
    resetButton_->setToolTip(QStringLiteral("Reset Trova"));
    resetButton_->setAccessibleName(QStringLiteral("Reset Trova"));  // the caption is a symbol
    resetButton_->setFont(programFont(QStringLiteral("DejaVu Sans"), 8.25));

    list_ = new CategoryList(this);
    list_->setObjectName(c.listName());
    list_->setGeometry(twipRect(120, 480, 5175, 4380));
    list_->setFont(programFont(QStringLiteral("MS Sans Serif"), 9.75));
    list_->setAccessibleName(QStringLiteral("Titoli di %1").arg(c.name()));
    // The list owns the model, so both go when the panel is destroyed.
    model_ = new TitleListModel(list_);
    list_->setModel(model_);
    // Must follow setModel, which gives the list a new selection model; setting another model
    // later would leave this connection on the old one. Clearing the selection also fires
    // selectionChanged, hence the test. Moving the selection by keyboard emits listClicked too,
    // while clicking the row already selected doesn't.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (hasSelection())
            emit listClicked();
    });
    connect(list_, &QAbstractItemView::doubleClicked, this, &CategoryPanel::listDoubleClicked);

    const LayoutInfo& info = c.info();
    const DetailPlaces p = placesFor(info);
    const QString numberLabel = QString::fromUtf8(c.numberLabel);
    // Each label is its box's buddy, which is what names the box for a screen
    // reader (else it would be named after the panel).
    QLabel* numberName = label(this, numberLabel, 5400, 240);
    number_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("numb"), p.number, numberLabel);
    numberName->setBuddy(number_);
    if (info.hasVote()) {
        const QString vote = fieldLabel(Field::Vote);
        QLabel* voteName = label(this, vote, 7260, 240);
        vote_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("voto"), kVote, vote);
        voteName->setBuddy(vote_);
    }
    if (info.hasPublisher()) {
        const QString pub = fieldLabel(Field::Publisher);
        QLabel* publisherName = label(this, pub, 5400, 1200);
        publisher_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("casa"), kPublisher, pub);
        publisherName->setBuddy(publisher_);
    }
    const QString note = fieldLabel(Field::Note) + QStringLiteral(" ...");
    QLabel* noteName = label(this, note, 5400, p.noteLabelTop);
    note_ = new QPlainTextEdit(note, this);
    noteName->setBuddy(note_);
    note_->setAccessibleName(fieldLabel(Field::Note));  // the label's dots read as "dot dot dot"
    note_->setObjectName(QStringLiteral("txt") + detail + QStringLiteral("note"));
    // Comes before the interaction flags because setReadOnly resets them; called afterwards it
    // would take keyboard selection away again.
    note_->setReadOnly(true);
    // A caret for the keyboard, so a screen reader can go through the lines.
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    note_->setFont(programFont(QStringLiteral("MS Sans Serif"), 12));
    note_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note_->setGeometry(place(p.note));
    if (info.hasFlag()) {
        flag_ = new FlagBox(this);
        flag_->setObjectName(QStringLiteral("chk") + detail + QStringLiteral("1"));
        flag_->setGeometry(twipRect(5400, kFlagTop, 255, 255));
        QLabel* l = label(this, QString::fromUtf8(info.flagPanelCaption), 5640, kFlagTop, 9.75);
        l->setEnabled(false);  // grey, like the check box it names
        flag_->setAccessibleName(l->text());
    }
}

// The list allows a single selection, so the first row is the only one. Gives an empty array when
// nothing is selected.
QByteArray CategoryPanel::selectedTitle() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QByteArray() : model_->titleField(rows.first().row());
}

bool CategoryPanel::hasSelection() const
{
    return list_->selectionModel()->hasSelection();
}

// Read-only stops the user's edits, not these setters. Every box present is overwritten, so
// nothing of the previous record stays behind.
void CategoryPanel::showRecord(const Record& r)
{
    number_->setText(QString::fromLatin1(NumberText(r.number)));
    if (vote_)
        vote_->setText(QString::fromLatin1(NumberText(r.vote)));
    if (publisher_)
        publisher_->setText(trimmedText(r.publisher));
    // The note is trimmed first and then converted for display; setPlainText also puts the caret
    // back at the start.
    note_->setPlainText(noteForDisplay(trimmedText(r.note)));
    if (flag_)
        flag_->setChecked(flagIsTrue(r.flag));
}
