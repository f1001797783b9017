// The envelope reader of service answers: any body of a 200 answer.
#include "fuzz_support.h"

#include "common/apis/api_envelope.h"

#include <QJsonArray>

using namespace velmoro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::quietQt();
    const QString url = QStringLiteral("https://127.0.0.1/Pc/fuzz");
    const ApiResult result = ApiEnvelope::read(url, 200, QStringLiteral("OK"), fuzz::bytes(data, size));
    if (!QJsonDocument::fromJson(fuzz::bytes(data, size)).isObject()) {
        // An answer that is no JSON object never passes for a success and carries no data.
        FUZZ_CHECK(!result.ok(), "no object is a failure");
        FUZZ_CHECK(result.data.isNull(), "no object has no data");
    }
    // What was read, written back in the canonical form, reads the same.
    QJsonObject canonical{{QStringLiteral("code"), result.code},
                          {QStringLiteral("msg"), result.msg},
                          {QStringLiteral("data"), result.data}};
    const QByteArray again = QJsonDocument(canonical).toJson(QJsonDocument::Compact);
    const ApiResult second = ApiEnvelope::read(url, 200, QStringLiteral("OK"), again);
    if (second.code != result.code || second.msg != result.msg || second.data != result.data)
        fuzz::fail("envelope round trip", fuzz::show(canonical),
                   QStringLiteral("code %1 msg %2 data %3").arg(second.code).arg(second.msg, fuzz::show(second.data)));
    // Other statuses carry the status and reason and nothing of the body.
    const ApiResult other = ApiEnvelope::read(url, 204, QStringLiteral("No Content"), fuzz::bytes(data, size));
    FUZZ_CHECK(other.code == 204 && other.msg == QLatin1String("No Content") && other.data.isNull(),
               "a non-200 answer keeps status and reason");
    return 0;
}
