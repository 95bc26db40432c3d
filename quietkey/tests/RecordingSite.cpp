/*
 * Appends what a control reports to lists in order of arrival, for tests to read back, and scales
 * positions, so that (50, 30) pixels become (750, 450).
 */
#include "RecordingSite.h"

QFont RecordingSite::ambientFont() const
{
    return font;
}

void RecordingSite::propertyChanged(const QString& name)
{
    notices.append(name);
}

void RecordingSite::fireEvent(int dispId, QVariantList& args)
{
    events.append({dispId, args});
}

QPointF RecordingSite::toContainerUnits(const QPointF& controlPixels) const
{
    return controlPixels * 15.0;
}

QList<int> RecordingSite::eventIds() const
{
    QList<int> ids;
    for (const Event& event : events)
        ids.append(event.dispId);
    return ids;
}
