/*
 * Builds the country list of the phone login from the regions libphonenumber supports, with
 * Chinese names from ICU. The list is made once, on the first call to all(), and the lookups and
 * the search read that same list, so results keep its order.
 */
#include "pages/auth/country_codes.h"

#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <set>
#include <string>

namespace velmoro {
namespace {
// The order here is the order in which the favourites are shown.
const QStringList kFavourites{QStringLiteral("CN"), QStringLiteral("TW")};

QString chineseName(const std::string& region) {
    const icu::Locale place("", region.c_str());
    icu::UnicodeString name;
    place.getDisplayCountry(icu::Locale("zh", "CN"), name);
    // An ICU buffer need not end in a null character, so the length is passed along.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(name.getBuffer()), name.length());
}

QList<Country> build() {
    const i18n::phonenumbers::PhoneNumberUtil* util = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
    std::set<std::string> regions;
    util->GetSupportedRegions(&regions);
    QList<Country> favourites;
    QList<Country> rest;
    for (const std::string& region : regions) {
        const int code = util->GetCountryCodeForRegion(region);
        Country country{.region = QString::fromStdString(region),
                        .name = chineseName(region),
                        .callingCode = code > 0 ? QStringLiteral("+") + QString::number(code) : QString()};
        (kFavourites.contains(country.region) ? favourites : rest).append(std::move(country));
    }
    std::sort(favourites.begin(), favourites.end(), [](const Country& a, const Country& b) {
        return kFavourites.indexOf(a.region) < kFavourites.indexOf(b.region);
    });
    // Sorts the names by Chinese collation rules instead of by their character codes.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::sort(rest.begin(), rest.end(),
              [&](const Country& a, const Country& b) { return collator.compare(a.name, b.name) < 0; });
    return favourites + rest;
}
} // namespace

namespace CountryCodes {
const QList<Country>& all() {
    // Initialised on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QList<Country> countries = build();
    return countries;
}

QList<Country> favourites() {
    QList<Country> out;
    // A favourite the library does not support is left out.
    for (const QString& region : kFavourites)
        if (std::optional<Country> c = find(region)) out << *c;
    return out;
}

std::optional<Country> find(const QString& region) {
    // The match is exact, so the code must be in upper case: "cn" finds nothing.
    for (const Country& c : all())
        if (c.region == region) return c;
    return std::nullopt;
}

QList<Country> search(const QString& text) {
    const QString needle = text.trimmed();
    if (needle.isEmpty()) return all();
    QList<Country> out;
    for (const Country& c : all()) {
        // A match anywhere in a field counts: "tw" finds TW by its region, and "86" finds both
        // "+86" and "+886".
        if (c.name.contains(needle, Qt::CaseInsensitive) || c.region.contains(needle, Qt::CaseInsensitive) ||
            c.callingCode.contains(needle))
            out << c;
    }
    return out;
}
} // namespace CountryCodes

} // namespace velmoro
