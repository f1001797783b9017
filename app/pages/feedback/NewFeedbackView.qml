import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Velmoro

// A new feedback: its type, the description, pictures, a contact and "提交".
Item {
    id: view
    objectName: "newFeedbackView"
    property NewFeedbackController controller

    // The view is rebuilt whenever its tab comes back; the form's text lives in the controller,
    // and what is shown must be what "提交" sends.
    Component.onCompleted: {
        if (!view.controller) return
        description.text = view.controller.description
        contact.text = view.controller.contact
    }

    Connections {
        target: view.controller
        function onPickerRequested() { picker.open() }
        function onResetDone() {
            description.text = ""
            contact.text = ""
        }
    }

    FileDialog {
        id: picker
        objectName: "feedbackPicker"
        title: Tr.t("选择图片")
        fileMode: FileDialog.OpenFile
        nameFilters: [Tr.t("图片") + " (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"]
        onAccepted: view.controller.addImage(selectedFile.toString())
    }

    Flickable {
        anchors { fill: parent; leftMargin: 24; rightMargin: 24 }
        contentHeight: form.height + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: form
            width: parent.width
            spacing: 14

            Text {
                text: Tr.t("反馈类型")
                color: Theme.textPrimary
                font.family: Theme.fontFamily
                font.pixelSize: 16
            }
            Flow {
                objectName: "feedbackTags"
                width: parent.width
                spacing: 10
                Repeater {
                    model: view.controller && view.controller.isLoadingTags ? 6 : 0
                    Rectangle { width: 96; height: 34; radius: 17; color: Theme.surfaceRaised }
                }
                Repeater {
                    model: view.controller && !view.controller.isLoadingTags ? view.controller.tags : null
                    delegate: Rectangle {
                        id: chip
                        required property int index
                        required property string tagId
                        required property string tagName
                        readonly property bool selected: FeedbackController.newFeedback !== null && FeedbackController.newFeedback.selectedTagId === tagId
                        width: chipText.implicitWidth + 32
                        height: 34
                        radius: 17
                        color: "transparent"
                        border.color: selected ? Theme.accent : Theme.textTertiary
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: chip.tagName
                            color: chip.selected ? Theme.accent : Theme.textSecondary
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                        }
                        TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: FeedbackController.newFeedback.selectTag(chip.index) }
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: 150
                radius: 10
                color: Theme.surfaceRaised
                TextArea {
                    id: description
                    objectName: "feedbackDescription"
                    anchors { fill: parent; margins: 4; bottomMargin: 24 }
                    wrapMode: TextEdit.Wrap
                    placeholderText: Tr.t("请详述您在使用过程中遇到的问题，便于我们更好的为您解决问题～")
                    placeholderTextColor: Theme.textTertiary
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    background: null
                    onTextChanged: {
                        // A 151st character is taken back at once.
                        if (length > 150) remove(150, length)
                        if (view.controller) view.controller.setDescription(text)
                    }
                }
                Text {
                    anchors { right: parent.right; bottom: parent.bottom; margins: 8 }
                    text: description.length + "/150"
                    color: Theme.textTertiary
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                }
            }

            Flow {
                objectName: "feedbackPictures"
                width: parent.width
                spacing: 10
                Repeater {
                    model: view.controller ? view.controller.images : []
                    delegate: Item {
                        id: thumb
                        required property string modelData
                        width: 96; height: 96
                        Image {
                            anchors.fill: parent
                            source: "file://" + thumb.modelData
                            sourceSize: Qt.size(192, 192)
                            fillMode: Image.PreserveAspectCrop
                            asynchronous: true
                        }
                        Rectangle {
                            anchors { top: parent.top; right: parent.right; margins: 2 }
                            width: 22; height: 22; radius: 11
                            color: Theme.mediaShade
                            Text { anchors.centerIn: parent; text: "×"; color: Theme.textPrimary; font.pixelSize: 16 }
                            TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: FeedbackController.newFeedback.removeImage(thumb.modelData) }
                        }
                    }
                }
                Rectangle {
                    objectName: "feedbackAddPicture"
                    width: 96; height: 96
                    radius: 8
                    color: Theme.surfaceRaised
                    Text { anchors.centerIn: parent; text: "+"; color: Theme.textMuted; font.pixelSize: 36 }
                    TapHandler { gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: view.controller.onImagePicker() }
                }
            }

            Rectangle {
                width: parent.width
                height: 44
                radius: 10
                color: Theme.surfaceRaised
                TextField {
                    id: contact
                    objectName: "feedbackContact"
                    anchors { fill: parent; leftMargin: 4; rightMargin: 4 }
                    placeholderText: Tr.t("微信、QQ、手机号（选填）")
                    placeholderTextColor: Theme.textTertiary
                    color: Theme.textPrimary
                    font.family: Theme.fontFamily
                    font.pixelSize: 15
                    background: null
                    onTextChanged: if (view.controller) view.controller.setContact(text)
                }
            }
            Text {
                text: Tr.t("填写联系方式便于我们联系您，仅工作人员可见")
                color: Theme.textTertiary
                font.family: Theme.fontFamily
                font.pixelSize: 13
            }

            SubmitButton {
                objectName: "feedbackSubmit"
                width: parent.width
                text: Tr.t("提交")
                enabled: view.controller ? view.controller.hasDescription : false
                onClicked: view.controller.submit()
            }
        }
    }
}
