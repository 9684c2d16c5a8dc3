// Built only by the rooms tests: includes the one header a test names, with
// the include directories of the room it stands in for.
#include MARLOWEN_PROBE_HEADER
