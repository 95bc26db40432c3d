/*
 * Keeps named values in a list in the order of first writing and turns them to and from lines of
 * text. The look-ups go through indexOf, a linear scan that ignores case, and both the constructor
 * and fromText add entries through write, so a repeated name replaces the earlier value in its old
 * place. valueText and parseValue are the two halves of the text form and must change together.
 */
#include "quietkey/PropertyBag.h"

#include <QFont>
#include <QRegularExpression>
#include <QStringList>

namespace quietkey {

PropertyBag::PropertyBag(std::initializer_list<QPair<QString, QVariant>> entries)
{
    for (const auto& [name, value] : entries)
        write(name, value);
}

qsizetype PropertyBag::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void PropertyBag::write(const QString& name, const QVariant& value, const QVariant& defaultValue)
{
    const qsizetype i = indexOf(name);
    // With no default given, defaultValue is an invalid QVariant, so writing an invalid value
    // removes the entry.
    if (value == defaultValue) {
        if (i >= 0)
            m_entries.removeAt(i);
        return;
    }
    if (i >= 0)
        m_entries[i].second = value;
    else
        m_entries.append({name.toLower(), value});
}

QVariant PropertyBag::read(const QString& name, const QVariant& defaultValue) const
{
    const qsizetype i = indexOf(name);
    return i >= 0 ? m_entries[i].second : defaultValue;
}

bool PropertyBag::contains(const QString& name) const
{
    return indexOf(name) >= 0;
}

void PropertyBag::remove(const QString& name)
{
    const qsizetype i = indexOf(name);
    if (i >= 0)
        m_entries.removeAt(i);
}

QStringList PropertyBag::names() const
{
    QStringList result;
    for (const auto& entry : m_entries)
        result.append(entry.first);
    return result;
}

namespace {

QString quoted(QString text)
{
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Null when the value has no text form.
QString valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString: return quoted(value.toString());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::UInt:
    case QMetaType::ULong:
    // Padded to eight digits: 0x80000012 becomes &H80000012&, which parseValue reads back as
    // unsigned.
    case QMetaType::ULongLong: return QStringLiteral("&H%1&").arg(value.toULongLong(), 8, 16, QChar(u'0')).toUpper();
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Float:
    // Seventeen significant digits bring a double back exactly, but 2.0 is written as 2 and
    // returns as an int.
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QFont: return quoted(value.value<QFont>().toString());
    default: return {};
    }
}

QVariant parseValue(QStringView text)
{
    // The size check keeps a lone quote from serving as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
        return text.sliced(1, text.size() - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (text.size() > 3 && text.startsWith(u"&H", Qt::CaseInsensitive) && text.endsWith(u'&')) {
        bool ok = false;
        // Cuts two characters in front and one behind. Digits that do not fit in 32 bits fail
        // here, and the value ends up as plain text.
        const uint hex = text.sliced(2, text.size() - 3).toUInt(&ok, 16);
        if (ok)
            return hex;
    }
    // Tried before double so that whole numbers stay int; 3000000000 is out of int range and
    // becomes a double.
    bool ok = false;
    if (const int number = text.toInt(&ok); ok)
        return number;
    if (const double real = text.toDouble(&ok); ok)
        return real;
    return text.toString();
}

}  // namespace

QString PropertyBag::toText() const
{
    QString text;
    for (const auto& [name, value] : m_entries) {
        const QString valueForm = valueText(value);
        // Tests for null, not empty, as null alone marks a value without a text form.
        if (!valueForm.isNull())
            text += name + QStringLiteral(" = ") + valueForm + u'\n';
    }
    return text;
}

PropertyBag PropertyBag::fromText(QStringView text)
{
    PropertyBag bag;
    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        // The first equals sign splits the line, so a value may contain more of them.
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        const QStringView name = line.first(equals).trimmed();
        if (name.isEmpty())
            continue;
        bag.write(name.toString(), parseValue(line.sliced(equals + 1).trimmed()));
    }
    return bag;
}

}  // namespace quietkey
