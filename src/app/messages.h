// The launcher's console texts.
#pragma once

namespace pennrix::app {

inline constexpr const char* SECOND_INSTANCE =
    "Pennrix läuft bereits. Bitte das offene Pennrix-Fenster verwenden – oder Pennrix zuerst "
    "beenden (⌘Q) und dann neu starten.";
// Printed when the port does not answer within the launcher's 15 seconds, before it goes on in
// browser mode.
inline constexpr const char* SERVER_NOT_READY =
    "Hinweis: Server nicht rechtzeitig erreichbar – nutze Browser.";
inline constexpr const char* HOW_TO_QUIT =
    "Zum Beenden dieses Fenster schließen oder Strg+C drücken.";

}  // namespace pennrix::app
