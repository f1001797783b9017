#pragma once

#include <QList>
#include <QString>

namespace velmoro {

// A country of the login's picker: its region code, its name in Chinese and its calling code.
struct Country {
    QString region;      // "CN"
    QString name;        // "中国"
    QString callingCode; // "+86"; "" when the region has none
    bool operator==(const Country&) const = default;
};

namespace CountryCodes {
// Every region with phone numbers, the favourites (China, Taiwan) first, the rest by name.
const QList<Country>& all();
QList<Country> favourites();
std::optional<Country> find(const QString& region);
// Countries whose name, region code or calling code contains the text (all for an empty text).
QList<Country> search(const QString& text);
} // namespace CountryCodes

} // namespace velmoro
