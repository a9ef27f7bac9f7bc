#include "support/PayeeChecks.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

// ISO 3166-1 alpha-3, the codes assigned today, in alphabetical order (looked up by binary search).
constexpr std::array<std::string_view, 249> kCountryCodes = {
    "ABW", "AFG", "AGO", "AIA", "ALA", "ALB", "AND", "ARE", "ARG", "ARM", "ASM", "ATA", "ATF", "ATG", "AUS",
    "AUT", "AZE", "BDI", "BEL", "BEN", "BES", "BFA", "BGD", "BGR", "BHR", "BHS", "BIH", "BLM", "BLR", "BLZ",
    "BMU", "BOL", "BRA", "BRB", "BRN", "BTN", "BVT", "BWA", "CAF", "CAN", "CCK", "CHE", "CHL", "CHN", "CIV",
    "CMR", "COD", "COG", "COK", "COL", "COM", "CPV", "CRI", "CUB", "CUW", "CXR", "CYM", "CYP", "CZE", "DEU",
    "DJI", "DMA", "DNK", "DOM", "DZA", "ECU", "EGY", "ERI", "ESH", "ESP", "EST", "ETH", "FIN", "FJI", "FLK",
    "FRA", "FRO", "FSM", "GAB", "GBR", "GEO", "GGY", "GHA", "GIB", "GIN", "GLP", "GMB", "GNB", "GNQ", "GRC",
    "GRD", "GRL", "GTM", "GUF", "GUM", "GUY", "HKG", "HMD", "HND", "HRV", "HTI", "HUN", "IDN", "IMN", "IND",
    "IOT", "IRL", "IRN", "IRQ", "ISL", "ISR", "ITA", "JAM", "JEY", "JOR", "JPN", "KAZ", "KEN", "KGZ", "KHM",
    "KIR", "KNA", "KOR", "KWT", "LAO", "LBN", "LBR", "LBY", "LCA", "LIE", "LKA", "LSO", "LTU", "LUX", "LVA",
    "MAC", "MAF", "MAR", "MCO", "MDA", "MDG", "MDV", "MEX", "MHL", "MKD", "MLI", "MLT", "MMR", "MNE", "MNG",
    "MNP", "MOZ", "MRT", "MSR", "MTQ", "MUS", "MWI", "MYS", "MYT", "NAM", "NCL", "NER", "NFK", "NGA", "NIC",
    "NIU", "NLD", "NOR", "NPL", "NRU", "NZL", "OMN", "PAK", "PAN", "PCN", "PER", "PHL", "PLW", "PNG", "POL",
    "PRI", "PRK", "PRT", "PRY", "PSE", "PYF", "QAT", "REU", "ROU", "RUS", "RWA", "SAU", "SDN", "SEN", "SGP",
    "SGS", "SHN", "SJM", "SLB", "SLE", "SLV", "SMR", "SOM", "SPM", "SRB", "SSD", "STP", "SUR", "SVK", "SVN",
    "SWE", "SWZ", "SXM", "SYC", "SYR", "TCA", "TCD", "TGO", "THA", "TJK", "TKL", "TKM", "TLS", "TON", "TTO",
    "TUN", "TUR", "TUV", "TWN", "TZA", "UGA", "UKR", "UMI", "URY", "USA", "UZB", "VAT", "VCT", "VEN", "VGB",
    "VIR", "VNM", "VUT", "WLF", "WSM", "YEM", "ZAF", "ZMB", "ZWE",
};

static_assert(std::is_sorted(kCountryCodes.begin(), kCountryCodes.end()), "the binary search needs order");

} // namespace

bool IsCountryCode(const QString& code) {
    if (code.size() != 3) {
        return false;
    }
    char letters[3];
    for (int i = 0; i < 3; ++i) {
        const QChar c = code.at(i);
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) {
            return false;
        }
        letters[i] = char(c.unicode());
    }
    return std::binary_search(kCountryCodes.begin(), kCountryCodes.end(), std::string_view(letters, 3));
}

void UpperCaseCountryKey(QChar& key) {
    if (key.isLetter()) {
        // Unicode's own mapping, not the locale's: a Turkish locale would make "i" a dotted capital.
        key = key.toUpper();
    }
}

bool IsDutchAddress(const QString& country) {
    return country.isEmpty() || country == QLatin1String("NLD");
}

std::optional<QString> NormaliseDutchPostalCode(const QString& text) {
    // ASCII classes only: other scripts' digits and letters are no part of a Dutch postal code.
    static const QRegularExpression form(QStringLiteral("^ *([1-9][0-9]{3}) ?([A-Za-z]{2}) *$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString letters = match.captured(2).toUpper();
    if (letters == QLatin1String("SA") || letters == QLatin1String("SD") || letters == QLatin1String("SS")) {
        return std::nullopt;
    }
    return match.captured(1) + QLatin1Char(' ') + letters;
}
