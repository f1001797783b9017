pragma Singleton
import QtQuick
import Velmoro

// The look-up every visible text goes through: Tr.t("确定") or Tr.t("看至@episode", {episode: n}).
// Reading `revision` makes each binding that calls t() re-evaluate when the locale changes.
QtObject {
    function t(key, params) {
        // Reading revision is what ties the calling binding to the locale.
        const revision = LocalizationService.revision
        return revision < 0 ? key : LocalizationService.translate(key, params === undefined ? {} : params)
    }
}
