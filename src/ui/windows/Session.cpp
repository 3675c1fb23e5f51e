/*
 * Each setter stores its value before it emits Changed(), and emits even when the value stays the
 * same, so a slot that reads the session back finds the new state.
 */
#include "ui/windows/Session.h"

namespace korvex {

Session::Session(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("session"));
}

void Session::SetBusy(bool busy) {
    busy_ = busy;
    emit Changed();
}

void Session::SetExtractEnabled(bool enabled) {
    lastLoad_ = enabled ? CommandStates::Load::Listed : CommandStates::Load::Failed;
    emit Changed();
}

void Session::SetViewEnabled(bool enabled) {
    viewEnabled_ = enabled;
    emit Changed();
}

void Session::SetConvertEnabled(bool enabled) {
    convertEnabled_ = enabled;
    emit Changed();
}

} // namespace korvex
