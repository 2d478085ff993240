#pragma once
// Closing an HTTP server of this program: it takes in nothing more at once, answers already written go out
// before their connections close, within a while, and the rest are cut.

class QAbstractHttpServer;

namespace httpclosing {

// Stops `http` listening, aborts every connection that has no answer on its way, and deletes the server
// once the answered ones have closed, or after `answersOutMs` at the latest.
void closeAfterAnswers(QAbstractHttpServer *http, int answersOutMs);

} // namespace httpclosing
