/*
 * Turns the text a page sends into a checked message, or into nothing if some needed part is
 * missing or out of range. A set message carries a target and a value and takes its own way; the
 * others carry a point on the picture, some with buttons. Nothing is kept between calls, and the
 * caller does not learn which part failed.
 */
#include "web/WebMessage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// A point may lie up to one picture size outside: with a width of 800, x from -800 to 1600 is
// taken.
std::optional<double> coordinate(const QJsonValue& value, double size) {
    if (!value.isDouble())
        return std::nullopt;
    const double v = value.toDouble();
    if (!std::isfinite(v) || v < -size || v > 2 * size)
        return std::nullopt;
    return v;
}

// A whole number within [0, limit], or nothing.
std::optional<int> small(const QJsonValue& value, int limit) {
    if (!value.isDouble())
        return std::nullopt;
    const double v = value.toDouble();
    // NaN differs from its own floor and infinity exceeds the limit, so the cast below gets a
    // number that fits. 2.0 passes as 2, 2.5 does not.
    if (v != std::floor(v) || v < 0 || v > limit)
        return std::nullopt;
    return static_cast<int>(v);
}

// A value of the sheet: a whole or real number, true or false, or a short name.
std::optional<RemoteValue> remoteValue(const QJsonValue& value) {
    RemoteValue result;
    if (value.isBool()) {
        result.form = RemoteValue::Form::Truth;
        result.truth = value.toBool();
    } else if (value.isDouble()) {
        const double v = value.toDouble();
        if (!std::isfinite(v))
            return std::nullopt;
        // JSON has one kind of number, so the value decides: 3 and 3.0 become whole, 3.5 real, and
        // so does 1e9, which is no longer below the bound.
        if (v == std::floor(v) && std::abs(v) < 1e9) {
            result.form = RemoteValue::Form::Whole;
            result.whole = static_cast<std::int64_t>(v);
        } else {
            result.form = RemoteValue::Form::Real;
            result.real = v;
        }
    } else if (value.isString() && value.toString().size() <= 32) {
        result.form = RemoteValue::Form::Text;
        result.text = value.toString().toStdString();
    } else {
        // Null, a missing value, arrays, objects and longer strings end here.
        return std::nullopt;
    }
    return result;
}

std::optional<ClientMessage> readSet(const QJsonObject& object) {
    // A coarse bound; setTarget compares the number with the table's real size.
    const auto target = small(object.value(QLatin1String("t")), 100000);
    const auto value = remoteValue(object.value(QLatin1String("v")));
    if (!target || !value)
        return std::nullopt;
    ClientMessage message;
    message.kind = ClientMessage::Kind::Set;
    message.target = *target;
    message.value = *value;
    return message;
}

}  // namespace

std::optional<ClientMessage> ReadClientMessage(QByteArrayView text, const QSizeF& picture) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    static const std::pair<const char*, ClientMessage::Kind> kinds[] = {
        {"down", ClientMessage::Kind::Press}, {"dbl", ClientMessage::Kind::DoubleClick},
        {"up", ClientMessage::Kind::Release}, {"move", ClientMessage::Kind::Move},
        {"tap", ClientMessage::Kind::Tap},    {"menu", ClientMessage::Kind::Menu}};
    // A missing or non-text "e" gives an empty name, which matches no kind and is refused below.
    const QString name = object.value(QLatin1String("e")).toString();
    // Branches off before the coordinates are read, as a set message needs none.
    if (name == QLatin1String("set"))
        return readSet(object);
    std::optional<ClientMessage::Kind> kind;
    for (const auto& [word, k] : kinds) {
        if (name == QLatin1String(word))
            kind = k;
    }
    const auto x = coordinate(object.value(QLatin1String("x")), picture.width());
    const auto y = coordinate(object.value(QLatin1String("y")), picture.height());
    if (!kind || !x || !y)
        return std::nullopt;
    ClientMessage message;
    message.kind = *kind;
    message.at = QPointF(*x, *y);
    const bool buttonStep = *kind == ClientMessage::Kind::Press ||
                            *kind == ClientMessage::Kind::DoubleClick ||
                            *kind == ClientMessage::Kind::Release;
    if (buttonStep) {
        // Tap and menu messages skip this; the console picks their button itself.
        const auto button = small(object.value(QLatin1String("b")), 2);
        if (!button)
            return std::nullopt;
        // The order is that of a browser's button number: 0 left, 1 middle, 2 right.
        static const TMouseButton buttons[] = {TMouseButton::mbLeft, TMouseButton::mbMiddle,
                                               TMouseButton::mbRight};
        message.button = buttons[*button];
    }
    if (buttonStep || *kind == ClientMessage::Kind::Move) {
        const QJsonValue heldValue = object.value(QLatin1String("bs"));
        // Left out, it means no button held; if present, it must be 0 to 7. The bits follow the
        // browser's buttons mask, where right comes before middle: 5 is left and middle.
        const auto held = heldValue.isUndefined() ? std::optional<int>(0) : small(heldValue, 7);
        if (!held)
            return std::nullopt;
        message.held =
            ((*held & 1) ? ssLeft : 0) | ((*held & 2) ? ssRight : 0) | ((*held & 4) ? ssMiddle : 0);
    }
    return message;
}
