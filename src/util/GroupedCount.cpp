#include "util/GroupedCount.h"

#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

namespace scrivlet::util {

std::string groupedCount(int64_t count, const std::string& locale) {
    // A formatter is costly to make and the Book section asks for a count per chapter: each
    // thread keeps the one it made last, for its locale.
    thread_local std::string formatterLocale;
    thread_local std::unique_ptr<icu::NumberFormat> formatter;
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    if (!formatter || formatterLocale != where.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(icu::NumberFormat::createInstance(where, status));
        if (U_FAILURE(status)) {
            formatter.reset();
        }
        formatterLocale = where.getName();
    }
    if (!formatter) {
        return std::to_string(count);
    }
    icu::UnicodeString text;
    formatter->format(static_cast<int64_t>(count), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace scrivlet::util
