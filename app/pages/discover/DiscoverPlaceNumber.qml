import QtQuick
import QtQuick.Shapes
import Velmoro

// A place on a ranking card painted with its medal gradient (red, orange, yellow for the first
// three, grey below). The gradient starts at the top of the digits themselves and reaches its
// dark end only one digit-height below them, so the whole digit stays readable on the card.
// Drawn as a shape: it renders the same with and without OpenGL.
Item {
    id: medal
    property int place: 1
    property int pixelSize: 15
    // Where the row's text sits, so the digits share the title's baseline.
    property real textBaseline: fontMetrics.ascent

    readonly property var stops: place === 1 ? [Theme.medalFirst, Theme.medalFirstDeep]
                               : place === 2 ? [Theme.medalSecond, Theme.medalSecondDeep]
                               : place === 3 ? [Theme.medalThird, Theme.medalThirdDeep]
                               : [Theme.placeOther, Theme.placeOtherDeep]

    implicitWidth: metrics.advanceWidth
    implicitHeight: metrics.height

    FontMetrics {
        id: fontMetrics
        font: metrics.font
    }
    TextMetrics {
        id: metrics
        font.family: Theme.fontFamily
        font.pixelSize: medal.pixelSize
        font.weight: Font.Black
        text: String(medal.place)
    }

    Shape {
        objectName: "placeDigits"
        // The glyphs' top edge: tightBoundingRect is measured from the baseline.
        y: medal.textBaseline + metrics.tightBoundingRect.y
        width: metrics.advanceWidth
        height: metrics.tightBoundingRect.height
        // Smooth glyph edges on the OpenGL path (the software path smooths by itself, and its
        // layers are cut off at fractional and 2x scale factors).
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.samples: 4
        ShapePath {
            strokeColor: "transparent"
            strokeWidth: 0
            fillGradient: LinearGradient {
                x1: 0; y1: 0
                x2: 0; y2: metrics.tightBoundingRect.height * 2
                GradientStop { position: 0; color: medal.stops[0] }
                GradientStop { position: 1; color: medal.stops[1] }
            }
            PathText {
                x: metrics.tightBoundingRect.x
                y: 0
                font: metrics.font
                text: metrics.text
            }
        }
    }
}
