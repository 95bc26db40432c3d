#include "FindCommand.h"

#include "CategoryPanel.h"
#include "Form1.h"
#include "SearchPanel.h"
#include "TitleListModel.h"
#include "dialogs/Modal.h"
#include "store/TitleMatcher.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <vector>

FindCommand::FindCommand(Form1* form) : QObject(form), form_(form) {}

void FindCommand::find(int cat)
{
    // "On screen" runs from the start of the panel's slide in to the end of
    // its slide out; Reset still empties the box.
    if (category(cat).findPausedBySearch && form_->searchPanel() && form_->searchPanel()->panelVisible())
        return;
    QPushButton* button = form_->panel(cat)->findButton();
    // Disabled until the run, message box included, is over: the only guard
    // against starting it again meanwhile.
    button->setEnabled(false);
    refill(cat);
    button->setEnabled(true);
}

void FindCommand::reset(int cat)
{
    CategoryPanel* p = form_->panel(cat);
    p->resetButton()->setEnabled(false);
    p->findBox()->setText(QString());
    find(cat);
    p->resetButton()->setEnabled(true);
}

void FindCommand::refill(int cat)
{
    Catalogue& store = form_->catalogue();
    CategoryPanel* p = form_->panel(cat);
    const QString name = category(cat).name();

    store.CloseFile(Catalogue::kShownSlot);
    Status s = store.openAndCount(cat, Catalogue::kShownSlot);
    if (!s.isOk()) {
        form_->reportFailure(QStringLiteral("Impossibile aprire la sezione %1.").arg(name), s);
        return;
    }

    // The text is used as typed: not trimmed, no wildcards. Titles are compared
    // as stored bytes, so none is decoded; the matches go to the list as one
    // batch, sorted once.
    const TitleMatcher matcher(p->findBox()->text());
    std::vector<TitleListModel::Title> found;
    if (!matcher.impossible()) {
        s = store.scanTitles(Catalogue::kShownSlot, store.fileRecords(cat), [&](long long, const char* field) {
            if (!matcher.matches(field))
                return;
            TitleListModel::Title t;
            std::copy_n(field, t.size(), t.begin());
            found.push_back(t);
        });
        if (!s.isOk()) {
            form_->reportFailure(QStringLiteral("Impossibile leggere la sezione %1.").arg(name), s);
            return;
        }
    }

    const bool none = found.empty();
    p->model()->setTitles(std::move(found));
    if (none)
        Modal::message(form_, Modal::Icon::Information, Modal::kTitle, QStringLiteral("Nessun titolo trovato!"));
}
