// Failures that the frame renderer hands to its caller, and the outcome type
// that carries either a value or such a failure.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace marlowen {

// A failure as the renderer passes it on: number, description, help
// information and a source that grows by one line per routine it went
// through ("cBmpRenderer.MoveNext\r\n" + the source it had), innermost last.
struct GifFailure {
    std::int32_t Number = 0;
    std::string Description;
    std::string Source;
    std::string HelpFile;
    std::int32_t HelpContext = 0;
};

// Failure numbers of the platform's own failures.
inline constexpr std::int32_t kFailOverflow = 6;
inline constexpr std::int32_t kFailOutOfMemory = 7;
inline constexpr std::int32_t kFailSubscript = 9;
inline constexpr std::int32_t kFailObjectNotSet = 91;

// The source that a failure raised by the platform starts with.
inline constexpr const char* kFailProgramSource = "Marlowen";

inline GifFailure MakeGifFailure(std::int32_t number, std::string description) {
    return GifFailure{number, std::move(description), kFailProgramSource, {}, 0};
}

// Either a value or the failure that prevented it. The caller must look.
template <class T>
class [[nodiscard]] GifOutcome {
public:
    GifOutcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    GifOutcome(GifFailure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    bool Failed() const { return m_state.index() == 1; }
    // Only for an outcome that did not fail.
    const T& Value() const { return std::get<0>(m_state); }
    T& Value() { return std::get<0>(m_state); }
    // Only for an outcome that failed.
    const GifFailure& Failure() const { return std::get<1>(m_state); }
    // The value, or the fallback when the step failed.
    T ValueOr(T fallback) const { return Failed() ? std::move(fallback) : Value(); }

private:
    std::variant<T, GifFailure> m_state;
};

}  // namespace marlowen
