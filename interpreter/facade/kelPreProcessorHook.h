// Facade: the hook through which the facade preprocesses a script. The preprocessor
// sits above the facade (it evaluates conditions in a facade of its own), so the
// facade names only the call, and the preprocessor fills the hook when the library
// is loaded.
#ifndef TARVO_KELPREPROCESSORHOOK_H
#define TARVO_KELPREPROCESSORHOOK_H

#include <list>
#include <string>
#include <vector>

#include "kelToken.h"
#include "kelTokenizer.h"

/// Preprocesses `script` with the known-token table of `tokenizer`, which stays
/// unchanged: `out` receives the preprocessed text and `tokens` the surviving
/// tokens. `keepEscapes` leaves string escapes as written in the tokens. False when
/// preprocessing fails; the messages go to standard error.
typedef bool (*kelPreProcessorRun)(bool keepEscapes, const kelTokenizer& tokenizer, const std::string& script,
                                   std::string& out, const std::list<std::string>& includeDirs,
                                   std::vector<kelToken>& tokens);

/// Installs the preprocessor's run; the preprocessor installs it once, as the library is loaded.
void SetPreProcessorRun(kelPreProcessorRun run);
/// The installed run; null while none is installed.
kelPreProcessorRun GetPreProcessorRun();

#endif
