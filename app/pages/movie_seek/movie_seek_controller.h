#pragma once

#include "common/apis/api_result.h"
#include "common/models/vod_type.h"
#include "common/utils/registry.h"
#include "common/widgets/gadget_list_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

namespace velmoro {

// A video type row of the title request form.
struct VodTypeView {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
public:
    QString name;
    bool operator==(const VodTypeView&) const = default;
};

// The title request form: a title, an optional video type, and the request sent.
class MovieSeekController : public QObject, public Registered<MovieSeekController> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool typePickerOpen READ typePickerOpen NOTIFY typePickerOpenChanged)
    Q_PROPERTY(velmoro::GadgetListModelBase* types READ typesModel CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectedTypeChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedTypeChanged)
public:
    struct Effects {
        std::function<QCoro::Task<ApiResult>()> vodTypes;
        std::function<QCoro::Task<ApiResult>(QString content, int otherId)> submit;
        std::function<void()> showSpinner;
        std::function<void()> hideSpinner;
        std::function<void(QString)> successToast;
        std::function<void(QString)> errorToast;
    };

    explicit MovieSeekController(QObject* parent);
    // The page registers its controller when it is first built.
    static MovieSeekController* create(QQmlEngine*, QJSEngine*);

    // Missing effects take the service calls, the spinner and the toasts.
    void setEffects(Effects effects);
    // Fetches the types.
    void onInit();
    // The form is shown again: types that did not come are asked for again.
    Q_INVOKABLE void onVisit();
    QCoro::Task<> fetchTypes();

    Q_INVOKABLE void onSwitchType();
    Q_INVOKABLE void onSelectType(int index);
    Q_INVOKABLE void onReset();
    Q_INVOKABLE void submit();
    QCoro::Task<> onSubmit();

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    bool typePickerOpen() const { return m_typePickerOpen; }
    const QList<VodType>& types() const { return m_types; }
    const std::optional<VodType>& selectedType() const { return m_selectedType; }
    int selectedIndex() const { return m_selectedIndex; }
    QString selectedName() const { return m_selectedType ? m_selectedType->tName.value_or(QString()) : QString(); }
    GadgetListModel<VodTypeView>* typesModel() { return &m_typeRows; }

Q_SIGNALS:
    void titleChanged();
    void typePickerOpenChanged();
    void selectedTypeChanged();

private:
    void setPickerOpen(bool open);
    void setSelected(int index);

    Effects m_effects;
    QString m_title;
    bool m_typePickerOpen = false;
    QList<VodType> m_types;
    std::optional<VodType> m_selectedType;
    int m_selectedIndex = -1;
    GadgetListModel<VodTypeView> m_typeRows;
    bool m_fetchingTypes = false;
};

} // namespace velmoro
