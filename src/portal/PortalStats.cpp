// The statistics of the portal: fusions per week per site and per operator,
// the share accepted, fusions whose achieved fusion time is below the set
// time, ambient temperatures per week, and the totals per site.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

#include "core/platform/Cp1250.h"
#include "portal/PortalInternal.h"

namespace tav::portal {
namespace {

using std::chrono::sys_days;

// Accepts only a ten-character "YYYY-MM-DD" text. Any other length, or a day that does not exist,
// gives nothing, and ComputeStats then skips the fusion. Non-digits read as 0, and a month of 0
// fails the ok() check.
std::optional<sys_days> DayOf(const std::string& iso) {
    if (iso.size() != 10) {
        return std::nullopt;
    }
    const int y = std::atoi(iso.substr(0, 4).c_str());
    const unsigned m = static_cast<unsigned>(std::atoi(iso.substr(5, 2).c_str()));
    const unsigned d = static_cast<unsigned>(std::atoi(iso.substr(8, 2).c_str()));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m},
                                          std::chrono::day{d}};
    if (!ymd.ok()) {
        return std::nullopt;
    }
    return sys_days{ymd};
}

// ISO encoding counts Monday as 1 and Sunday as 7, so stepping back encoding minus one days lands
// on the week's Monday. A Monday stays where it is; a Sunday goes back six days.
sys_days MondayOf(sys_days day) {
    const std::chrono::weekday wd{day};
    return day - std::chrono::days{wd.iso_encoding() - 1};
}

// Writes a day back as "YYYY-MM-DD" for the week labels, the same form DayOf reads.
std::string IsoOf(sys_days day) {
    const std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

// Blanks and tabs are dropped wherever they stand and a decimal comma becomes a point, so " 12,5 "
// reads as 12.5. An empty cell, or any text left after the number (as in "12s"), gives nothing,
// and the fusion then adds no temperature and no short-time count.
std::optional<double> Number(const std::string& cell) {
    std::string text;
    for (const char c : cell) {
        if (c != ' ' && c != '\t') {
            text += c == ',' ? '.' : c;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

// The most groups that get a series of their own in TopSeries; every further group is added into
// the one "others" series.
constexpr std::size_t kSeries = 8;

// Groups of different welders are never added together: a site (or
// operator) that several welders know is one group per welder, its key the
// site followed by a unit separator and the welder's type line.
constexpr char kWelderSeparator = '\x1F';

// Strips from both ends every byte up to and including the space, control characters too.
// Windows-1250 letters above 0x7F are kept.
std::string Trim(const std::string& text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') {
        ++first;
    }
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') {
        --last;
    }
    return text.substr(first, last - first);
}

// The group's name as shown: "1024" or "1024 · ZT-400 v2.1".
std::string GroupName(const std::string& key) {
    // With no separator, find gives npos and substr keeps the whole key, so a single-welder group
    // shows only its name. An empty site or operator is shown as "-".
    const std::size_t at = key.find(kWelderSeparator);
    const std::string name = key.substr(0, at);
    std::string shown = cp1250::ToUtf8(name.empty() ? "-" : name);
    if (at != std::string::npos) {
        shown += " · " + cp1250::ToUtf8(Trim(key.substr(at + 1)));
    }
    return shown;
}

// Keys of one kind of group (site or operator) over the fusions.
class GroupKeys {
  public:
    // Records each distinct welder a site or operator name appears with, in the order first seen.
    // A repeated pair adds nothing.
    void See(const std::string& name, const std::string& welder) {
        auto& welders = welders_[name];
        if (std::find(welders.begin(), welders.end(), welder) == welders.end()) {
            welders.push_back(welder);
        }
    }
    // Meaningful only after See has been called for every row. A name seen with one welder keeps
    // its bare name as key. A name seen with two or more gets name, separator, welder: site "1024"
    // with welders A and B gives two keys, "1024␟A" and "1024␟B", while "2048" seen only with A
    // stays "2048".
    std::string KeyOf(const std::string& name, const std::string& welder) const {
        const auto it = welders_.find(name);
        return it != welders_.end() && it->second.size() > 1 ? name + kWelderSeparator + welder
                                                             : name;
    }

  private:
    std::map<std::string, std::vector<std::string>> welders_;
};

// The groups with most fusions as series of their own, the rest summed.
std::vector<WeekSeries> TopSeries(const std::map<std::string, std::vector<std::int64_t>>& groups,
                                  std::size_t weeks, const std::string& othersName) {
    // Pairs are (negated sum, key), so the ascending sort puts the largest totals first and breaks
    // ties by key in byte order. For example, sums 9 and 5 sort as (-9, …) before (-5, …).
    std::vector<std::pair<std::int64_t, std::string>> order;
    for (const auto& [name, counts] : groups) {
        std::int64_t sum = 0;
        for (const std::int64_t n : counts) {
            sum += n;
        }
        order.emplace_back(-sum, name);
    }
    std::sort(order.begin(), order.end());
    std::vector<WeekSeries> out;
    // The "others" series holds one slot per week, so groups past the first eight can be added
    // week by week.
    WeekSeries others{othersName, std::vector<std::int64_t>(weeks, 0)};
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& counts = groups.at(order[i].second);
        if (i < kSeries) {
            out.push_back({GroupName(order[i].second), counts});
        } else {
            for (std::size_t w = 0; w < weeks; ++w) {
                // Every counts vector has been resized to the week count in ComputeStats, so
                // indexing by w stays in range.
                others.counts[w] += counts[w];
            }
        }
    }
    // The "others" series is added only when more than eight groups exist. With eight or fewer, no
    // empty "others" series appears.
    if (order.size() > kSeries) {
        out.push_back(std::move(others));
    }
    return out;
}

}  // namespace

// Works in two passes over the rows. The first learns which welders each site and operator is seen
// with, so a group's key is fixed before anything is counted. The second counts each fusion inside
// [from, to] into its week. If either date fails to parse, or to lies before from, the result
// carries only from and to, with no weeks.
Stats ComputeStats(const std::vector<StatsFusion>& rows, const std::string& from,
                   const std::string& to, const std::string& othersName) {
    Stats s;
    s.from = from;
    s.to = to;
    const std::optional<sys_days> first = DayOf(from);
    const std::optional<sys_days> last = DayOf(to);
    if (!first || !last || *last < *first) {
        return s;
    }
    // Weeks begin at the Monday on or before from and step by seven days while they are not after
    // to. For example, from 2024-01-03 (a Wednesday) to 2024-01-15 gives three weeks: 2024-01-01,
    // 2024-01-08 and 2024-01-15.
    const sys_days start = MondayOf(*first);
    for (sys_days w = start; w <= *last; w += std::chrono::days{7}) {
        s.weeks.push_back(IsoOf(w));
    }
    const std::size_t weeks = s.weeks.size();
    std::map<std::string, std::vector<std::int64_t>> bySite;
    std::map<std::string, std::vector<std::int64_t>> byOperator;
    std::vector<std::int64_t> all(weeks, 0);
    std::vector<std::int64_t> accepted(weeks, 0);
    s.shortTime.assign(weeks, 0);
    std::vector<double> tempSum(weeks, 0);
    std::vector<std::int64_t> tempCount(weeks, 0);
    s.tempMin.assign(weeks, std::nullopt);
    s.tempMax.assign(weeks, std::nullopt);
    std::map<std::string, Stats::Total> totals;
    GroupKeys sites;
    GroupKeys operators;
    // This pass also sees rows outside the date range, so whether a site is split by welder
    // depends on every row passed in, not only the counted ones.
    for (const StatsFusion& f : rows) {
        sites.See(f.site, f.welder);
        operators.See(f.operatorNr, f.welder);
    }
    for (const StatsFusion& f : rows) {
        const std::optional<sys_days> day = DayOf(f.dateIso);
        // A fusion with an unreadable date, or one outside the range, counts nowhere, the totals
        // included.
        if (!day || *day < *first || *day > *last) {
            continue;
        }
        // The week index is the number of days since the first Monday, divided by seven. Because
        // the day lies between from and to, the index is below the week count. For example, start
        // 2024-01-01 and day 2024-01-10 give 9 / 7 = 1.
        const auto w = static_cast<std::size_t>((*day - start).count() / 7);
        const std::string siteKey = sites.KeyOf(f.site, f.welder);
        auto& site = bySite[siteKey];
        // On a group's first use, resize gives it a zero for every week. Later calls leave the
        // vector unchanged.
        site.resize(weeks, 0);
        ++site[w];
        auto& op = byOperator[operators.KeyOf(f.operatorNr, f.welder)];
        op.resize(weeks, 0);
        ++op[w];
        ++all[w];
        // Totals use the same key as the per-site series, so a site known to several welders gets
        // one total row per welder.
        Stats::Total& total = totals[siteKey];
        ++total.fusions;
        // Only "+" counts as accepted and only "-" as rejected. Anything else, the empty text
        // included, counts as an error, and the weekly accepted share uses only the "+" count.
        if (f.evaluation == "+") {
            ++accepted[w];
            ++total.accepted;
        } else if (f.evaluation == "-") {
            ++total.rejected;
        } else {
            ++total.errors;
        }
        const std::optional<double> set = Number(f.fusionTimeSet);
        const std::optional<double> achieved = Number(f.fusionTimeAchieved);
        // A fusion counts as short only when both times read as numbers and the achieved time is
        // strictly below the set time. Equal times do not count.
        if (set && achieved && *achieved < *set) {
            ++s.shortTime[w];
            ++total.shortTime;
        }
        if (const std::optional<double> t = Number(f.ambient)) {
            tempSum[w] += *t;
            ++tempCount[w];
            // The first temperature of a week sets both its min and its max; each later one widens
            // them.
            s.tempMin[w] = s.tempMin[w] ? std::min(*s.tempMin[w], *t) : *t;
            s.tempMax[w] = s.tempMax[w] ? std::max(*s.tempMax[w], *t) : *t;
        }
    }
    for (std::size_t w = 0; w < weeks; ++w) {
        // A week without fusions gets -1, which StatsJson writes as null. For example, 3 accepted
        // out of 4 gives 0.75.
        s.acceptedShare.push_back(
            all[w] == 0 ? -1.0 : static_cast<double>(accepted[w]) / static_cast<double>(all[w]));
        s.tempMean.push_back(
            tempCount[w] == 0
                ? std::nullopt
                : std::optional<double>(tempSum[w] / static_cast<double>(tempCount[w])));
    }
    s.perSite = TopSeries(bySite, weeks, othersName);
    s.perOperator = TopSeries(byOperator, weeks, othersName);
    // The map yields totals in byte order of their keys. Each key is split back into the site and
    // its trimmed welder type; the welder is left empty when the site had only one welder.
    for (auto& [key, total] : totals) {
        const std::size_t at = key.find(kWelderSeparator);
        const std::string site = key.substr(0, at);
        total.site = cp1250::ToUtf8(site.empty() ? "-" : site);
        if (at != std::string::npos) {
            total.welder = cp1250::ToUtf8(Trim(key.substr(at + 1)));
        }
        s.totals.push_back(total);
    }
    return s;
}

namespace {

// Gives four significant digits: 0.666666 becomes "0.6667" and 23.456 becomes "23.46". From five
// integer digits on, %g switches to exponent form, so 12500 becomes "1.25e+04", which is still a
// valid JSON number.
std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

std::string Optional(const std::optional<double>& value) {
    return value ? Num(*value) : "null";
}

// Writes each series as {"name": …, "counts": […]}, in the order TopSeries produced them.
std::string SeriesJson(const std::vector<WeekSeries>& series) {
    std::string out = "[";
    for (std::size_t i = 0; i < series.size(); ++i) {
        out += (i == 0 ? "{\"name\":" : ",{\"name\":") + Json(series[i].name) + ",\"counts\":[";
        for (std::size_t w = 0; w < series[i].counts.size(); ++w) {
            out += (w == 0 ? "" : ",") + std::to_string(series[i].counts[w]);
        }
        out += "]}";
    }
    return out + "]";
}

}  // namespace

// Builds the JSON by concatenation with a fixed key order. Every text value passes through Json,
// while counts go in as plain integers.
std::string StatsJson(const Stats& s) {
    std::string out = "{\"from\":" + Json(s.from) + ",\"to\":" + Json(s.to) + ",\"weeks\":[";
    for (std::size_t w = 0; w < s.weeks.size(); ++w) {
        out += (w == 0 ? "" : ",") + Json(s.weeks[w]);
    }
    out += "],\"perSite\":" + SeriesJson(s.perSite) +
           ",\"perOperator\":" + SeriesJson(s.perOperator) + ",\"acceptedShare\":[";
    for (std::size_t w = 0; w < s.acceptedShare.size(); ++w) {
        // A negative share (a week without fusions) is written as null rather than as a number.
        out += (w == 0 ? "" : ",") +
               (s.acceptedShare[w] < 0 ? std::string("null") : Num(s.acceptedShare[w]));
    }
    out += "],\"shortTime\":[";
    for (std::size_t w = 0; w < s.shortTime.size(); ++w) {
        out += (w == 0 ? "" : ",") + std::to_string(s.shortTime[w]);
    }
    // Writes a week list of optional temperatures, with null for a week that had no readable
    // value.
    const auto list = [&](const std::vector<std::optional<double>>& values) {
        std::string text = "[";
        for (std::size_t w = 0; w < values.size(); ++w) {
            text += (w == 0 ? "" : ",") + Optional(values[w]);
        }
        return text + "]";
    };
    out += "],\"temperature\":{\"min\":" + list(s.tempMin) + ",\"mean\":" + list(s.tempMean) +
           ",\"max\":" + list(s.tempMax) + "},\"totals\":[";
    for (std::size_t i = 0; i < s.totals.size(); ++i) {
        const Stats::Total& t = s.totals[i];
        // The rejected count goes out as "notAccepted", while errors keep a key of their own, so
        // the two are never merged.
        out += (i == 0 ? "{\"siteId\":" : ",{\"siteId\":") + Json(t.site) +
               ",\"welderType\":" + Json(t.welder) + ",\"fusions\":" + std::to_string(t.fusions) +
               ",\"accepted\":" + std::to_string(t.accepted) +
               ",\"notAccepted\":" + std::to_string(t.rejected) +
               ",\"errors\":" + std::to_string(t.errors) +
               ",\"shortTime\":" + std::to_string(t.shortTime) + "}";
    }
    return out + "]}";
}

}  // namespace tav::portal
