// The gate between requests and the operations that replace the data under them (a restore, a
// data import): those run alone, every other request waits until they are done.
#pragma once

#include <condition_variable>
#include <mutex>

namespace pennrix::db {

class DataGate {
  public:
    enum class Access {
        Shared,     // an ordinary request: many at a time
        Exclusive,  // replaces or fills the database: waits for the others to finish, runs alone
    };

    // Holds the gate from construction to destruction.
    class Pass {
      public:
        Pass(DataGate& gate, Access access);
        ~Pass();
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

      private:
        DataGate& m_gate;
        Access m_access;
    };

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shared = 0;
    int m_exclusive_waiting = 0;  // once one waits, new shared holders wait behind it
    bool m_exclusive = false;
};

// The gate of this process's data folder.
DataGate& data_gate();

}  // namespace pennrix::db
