#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <initializer_list>

namespace quietkey {

// The saved properties of one control, in the form that saved forms use:
// names kept in lower case and in the order written, looked up without regard
// to case; a value equal to its default is not written.
//
// Text form: one "name = value" line each. Texts are quoted with doubled inner
// quotes, booleans are True/False, unsigned values (colours) are &H...& in hex,
// other numbers are decimal, fonts are their quoted QFont::toString(). Pictures
// have no text form and are left out of it.
class PropertyBag {
public:
    PropertyBag() = default;
    PropertyBag(std::initializer_list<QPair<QString, QVariant>> entries);

    // Writes name = value, or removes name when value equals defaultValue.
    void write(const QString& name, const QVariant& value, const QVariant& defaultValue = QVariant());
    QVariant read(const QString& name, const QVariant& defaultValue = QVariant()) const;
    bool contains(const QString& name) const;
    void remove(const QString& name);

    QStringList names() const;
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    QString toText() const;
    // Lines that are blank or not of the form "name = value" are skipped.
    static PropertyBag fromText(QStringView text);

    friend bool operator==(const PropertyBag& a, const PropertyBag& b) { return a.m_entries == b.m_entries; }

private:
    qsizetype indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> m_entries;
};

}  // namespace quietkey
