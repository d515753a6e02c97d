// Inside the legacy engine: field values <-> record bytes and text forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "legacy/pxformat.h"

namespace brivona::legacy {

namespace px {
class MemoFile;
}

// hh:nn[:ss[.zzz]]
std::optional<TimeOfDay> textToTime(std::string_view text);
std::string timeToText(const TimeOfDay& t);
std::string dateTimeToText(const DateTime& dt);  // midnight -> date only

// Fast calendar conversion of Paradox day numbers (day 1 = 01/01/0001).
Date dateFromDays(std::int64_t days);
std::int64_t daysFromDate(const Date& d);

// Decoding of one field of a record. `memo` may be null (blob read fails).
bool fieldIsNull(const px::FieldDesc& f, const unsigned char* record);
Value decodeField(const px::FieldDesc& f, const unsigned char* record, int codePage,
                  const px::MemoFile* memo);
std::string fieldText(const px::FieldDesc& f, const unsigned char* record, int codePage,
                      const px::MemoFile* memo);

// Encodes `value` (native or text in the current format) into the record.
// Blob fields are refused here (they need a memo writer).
void encodeField(const px::FieldDesc& f, unsigned char* record, const Value& value, int codePage);

// The value converted to the field's type (text parsed in the current format);
// monostate for null. Throws Error when it does not convert.
Value coerce(const px::FieldDesc& f, const Value& value);

}  // namespace brivona::legacy
