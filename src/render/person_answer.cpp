// The message of an answer that found nobody.
#include "render/person_answer.h"

#include <algorithm>

#include "platform/cp437.h"

namespace zt::render {
namespace {

// Builds the one-line UTF-8 message for a search without a match: the first text tried, each way
// it was read, how letters were compared, then the closest names with their codes. Stored CP437
// text is converted piece by piece as it is appended.
const char* Way(database::AnswerKind kind) {
  switch (kind) {
    case database::AnswerKind::kName:
      return "as a name";
    case database::AnswerKind::kSurname:
      return "as a surname";
    case database::AnswerKind::kGivenName:
      return "as a given name";
    case database::AnswerKind::kEveryone:
      return "as everyone";
    case database::AnswerKind::kReference:
      break;
  }
  return "as a reference";
}

std::string Quoted(const std::string& cp437) {
  return "\"" + Cp437ToUtf8(cp437) + "\"";
}

}  // namespace

std::string NobodyFound(const database::FoundPeople& found) {
  std::string text = "nobody found";
  // With no attempts the closest names are left out too, and front() below needs at least one
  // element.
  if (found.tried.empty()) return text;
  text += " for " + Quoted(found.tried.front().text) + " (tried ";
  for (std::size_t i = 0; i < found.tried.size(); ++i) {
    // Three attempts read "a, b and c"; two read "a and b". The first attempt's text already
    // stands after "for", so only later ones quote theirs.
    if (i > 0) text += i + 1 == found.tried.size() ? " and " : ", ";
    text += Way(found.tried[i].kind);
    if (i > 0) text += " " + Quoted(found.tried[i].text);
  }
  // Accents are mentioned once any attempt was other than a reference.
  const bool names = std::any_of(found.tried.begin(), found.tried.end(), [](const auto& t) {
    return t.kind != database::AnswerKind::kReference;
  });
  text += names ? ", in any letter case, with or without accents)" : ", in any letter case)";
  if (found.closest.empty()) return text + "; no name in the database is close to it";
  text += "; the closest names:";
  for (std::size_t i = 0; i < found.closest.size(); ++i) {
    // The std::string makes this a concatenation; two bare literals cannot be added.
    text += std::string(i ? "," : "") + " " + Cp437ToUtf8(found.closest[i].name) + " (" +
            std::to_string(found.closest[i].code) + ")";
  }
  return text;
}

}  // namespace zt::render
