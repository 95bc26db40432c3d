#pragma once

#include "quietkey/IControlSite.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace quietkey {

// A ready-made site for a control placed on a container widget measured in
// pixels: the ambient font is the container's font, positions stay in pixels,
// and notices and events come out as signals (direct connections only, since
// event arguments are passed by reference).
class ControlSite : public QObject, public IControlSite {
    Q_OBJECT
public:
    explicit ControlSite(QWidget* container);

    QFont ambientFont() const override;
    void propertyChanged(const QString& name) override;
    void fireEvent(int dispId, QVariantList& args) override;
    QPointF toContainerUnits(const QPointF& controlPixels) const override;

signals:
    void propertyNotice(const QString& name);
    void eventRaised(int dispId, QVariantList& args);
    void clicked();

private:
    QPointer<QWidget> m_container;
};

}  // namespace quietkey
