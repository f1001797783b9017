// Every record's fromJson: the first byte picks the record (records_table.h), the rest is its
// JSON object, or a list for the records read as lists. A record that decodes prints with
// toJson to a form that decodes to the same record.
#include "records_table.h"

using namespace velmoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietQt();
    if (size < 1) return 0;
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data + 1, size - 1));
    fuzz::kRecords[data[0] % fuzz::kRecordCount].drive(doc);
    return 0;
}
