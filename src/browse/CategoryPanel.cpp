#include "CategoryPanel.h"

#include "CategoryList.h"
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

// Where the detail boxes of each form kind stand, in twips within the panel.
struct DetailPlaces {
    QRect number, vote, publisher, note;  // empty: not in this form kind
    int noteLabelTop;
    const char* flagLabel;                // null: no check box
};

const DetailPlaces kPlaces[5] = {
    {{5400, 600, 1875, 405}, {7260, 600, 1875, 405}, {5400, 1560, 3735, 405}, {5400, 2520, 3735, 1965}, 2160,
     "Recensione in \"breve\""},
    {{5400, 600, 3735, 405}, {}, {5400, 1560, 3735, 405}, {5400, 2520, 3735, 2325}, 2160, nullptr},
    {{5400, 600, 1875, 405}, {7260, 600, 1875, 405}, {5400, 1560, 3735, 405}, {5400, 2520, 3735, 2325}, 2160, nullptr},
    {{5400, 600, 3735, 405}, {}, {}, {5400, 1560, 3735, 2925}, 1200, "Gioco di copertina del CD"},
    {{5400, 600, 3735, 405}, {}, {}, {5400, 1560, 3735, 3285}, 1200, nullptr},
};

QRect place(const QRect& twips)
{
    return twipRect(twips.x(), twips.y(), twips.width(), twips.height());
}

QLabel* label(QWidget* parent, const QString& text, int left, int top, double points = 12)
{
    auto* l = new QLabel(text, parent);
    l->setFont(programFont(QStringLiteral("MS Sans Serif"), points));
    l->move(px(left), px(top));
    l->adjustSize();
    return l;
}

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
    const bool speciali = c.tabNumber == 17;  // its find row is laid out a little differently

    setObjectName(QStringLiteral("Frame1(%1)").arg(c.panelIndex));
    setTitle(QString::fromUtf8(c.frameCaption));
    setGeometry(twipRect(60, 960, 9255, 4935));

    findBox_ = new QLineEdit(this);
    findBox_->setObjectName(QStringLiteral("findtxt") + stem);
    findBox_->setGeometry(twipRect(120, 240, speciali ? 4335 : 4215, 285));
    findBox_->setAccessibleName(QStringLiteral("Testo da trovare"));

    findButton_ = new QPushButton(QStringLiteral("&Trova"), this);
    findButton_->setObjectName(QStringLiteral("findbutt") + stem);
    findButton_->setGeometry(speciali ? twipRect(4440, 240, 615, 255) : twipRect(4320, 240, 735, 255));
    findButton_->setToolTip(QStringLiteral("Trova i titoli contenenti la stringa di lettere specificate nella "
                                           "casella di testo a sinistra di questo pulsante"));

    resetButton_ = new QPushButton(QString(QChar(0x21BA)), this);  // a circular arrow
    resetButton_->setObjectName(QStringLiteral("rfindbutt") + stem);
    resetButton_->setGeometry(twipRect(5040, 240, 255, 255));
    resetButton_->setToolTip(QStringLiteral("Reset Trova"));
    resetButton_->setAccessibleName(QStringLiteral("Reset Trova"));  // the caption is a symbol
    resetButton_->setFont(programFont(QStringLiteral("DejaVu Sans"), 8.25));

    list_ = new CategoryList(this);
    list_->setObjectName(QStringLiteral("list") + stem);
    list_->setGeometry(twipRect(120, 480, 5175, 4380));
    list_->setFont(programFont(QStringLiteral("MS Sans Serif"), 9.75));
    list_->setAccessibleName(QStringLiteral("Titoli di %1").arg(c.name()));
    model_ = new TitleListModel(list_);
    list_->setModel(model_);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (hasSelection())
            emit listClicked();
    });
    connect(list_, &QAbstractItemView::doubleClicked, this, &CategoryPanel::listDoubleClicked);

    const DetailPlaces& p = kPlaces[c.formKind];
    const QString numberLabel = QString::fromUtf8(c.numberLabel);
    // Each label is its box's buddy, which is what names the box for a screen
    // reader (else it would be named after the panel).
    QLabel* numberName = label(this, numberLabel, 5400, 240);
    number_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("numb"), p.number, numberLabel);
    numberName->setBuddy(number_);
    if (!p.vote.isEmpty()) {
        QLabel* voteName = label(this, QStringLiteral("Voto"), 7260, 240);
        vote_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("voto"), p.vote,
                          QStringLiteral("Voto"));
        voteName->setBuddy(vote_);
    }
    if (!p.publisher.isEmpty()) {
        const QString pub = QStringLiteral("Distributore / Casa produttrice");
        QLabel* publisherName = label(this, pub, 5400, 1200);
        publisher_ = detailBox(this, QStringLiteral("txt") + detail + QStringLiteral("casa"), p.publisher, pub);
        publisherName->setBuddy(publisher_);
    }
    QLabel* noteName = label(this, QStringLiteral("Note ..."), 5400, p.noteLabelTop);
    note_ = new QPlainTextEdit(QStringLiteral("Note ..."), this);
    noteName->setBuddy(note_);
    note_->setObjectName(QStringLiteral("txt") + detail + QStringLiteral("note"));
    note_->setReadOnly(true);
    note_->setFont(programFont(QStringLiteral("MS Sans Serif"), 12));
    note_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note_->setGeometry(place(p.note));
    if (p.flagLabel) {
        flag_ = new QCheckBox(this);
        flag_->setObjectName(QStringLiteral("chk") + detail + QStringLiteral("1"));
        flag_->setGeometry(twipRect(5400, 4560, 255, 255));
        flag_->setEnabled(false);
        QLabel* l = label(this, QString::fromUtf8(p.flagLabel), 5640, 4560, 9.75);
        l->setEnabled(false);  // grey, like the check box it names
        flag_->setAccessibleName(l->text());
    }
}

QByteArray CategoryPanel::selectedTitle() const
{
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? QByteArray() : model_->titleField(rows.first().row());
}

bool CategoryPanel::hasSelection() const
{
    return list_->selectionModel()->hasSelection();
}

void CategoryPanel::showRecord(const Record& r)
{
    number_->setText(QString::fromLatin1(NumberText(r.number)));
    if (vote_)
        vote_->setText(QString::fromLatin1(NumberText(r.vote)));
    if (publisher_)
        publisher_->setText(trimmedText(r.publisher));
    note_->setPlainText(noteForDisplay(trimmedText(r.note)));
    if (flag_)
        flag_->setChecked(r.flag == -1);
}
