#pragma once
// What a run has learnt about the servers it reached over plain http. A server that answered a
// plain http request in a way that shows plain http itself works there (a success, a refused
// password, a missing path, a server error) speaks plain http on that port: trying https on the
// same port can only fail, after a TLS handshake that a plain server never completes (up to the
// client's time-out). Answers a server gives to plain requests on a port meant for https (400,
// 403, 421, 426, a redirect) do not count, so https is still tried after them.
//
// Process-wide, for the life of the run; any thread.
#include <string>

namespace OrvoStore {

class ESvnError;

// Notes that the server of AUrl (an http address; others are ignored) answered plain http.
void NotePlainHttpAnswer(const std::string& AUrl);
// A failure of the library that carries such an answer of the server.
bool ShowsPlainHttpAnswer(const ESvnError& AError);
// True when AUrl is an http address that names its port and the server on that port answered
// plain http in this run: https on that port cannot help. (Without a port, https goes to
// another one.)
bool PlainHttpAnsweredOnItsPort(const std::string& AUrl);
// Forgets every answer (tests).
void ForgetPlainHttpAnswers();

} // namespace OrvoStore
