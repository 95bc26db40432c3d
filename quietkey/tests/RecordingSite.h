#pragma once

#include "quietkey/IControlSite.h"

#include <QList>
#include <QStringList>

// A host site that keeps every notice and event, and measures in twips
// (15 to a pixel) so that the conversion of positions shows.
class RecordingSite : public quietkey::IControlSite {
public:
    struct Event {
        int dispId;
        QVariantList args;
    };

    QFont ambientFont() const override;
    void propertyChanged(const QString& name) override;
    void fireEvent(int dispId, QVariantList& args) override;
    QPointF toContainerUnits(const QPointF& controlPixels) const override;

    QList<int> eventIds() const;

    QFont font{QStringLiteral("DejaVu Sans"), 8};
    QStringList notices;
    QList<Event> events;
};
