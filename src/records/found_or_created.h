// The result of a find_or_create: the one row for a pair of references, and whether it is new.
#pragma once

namespace pennrix::records {

template <class Record>
struct FoundOrCreated {
    Record record;
    bool created;  // false when the row existed, also when a concurrent request inserted it
};

}  // namespace pennrix::records
