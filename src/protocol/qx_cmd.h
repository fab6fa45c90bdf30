// SPDX-License-Identifier: GPL-3.0-or-later
// QX_CMD: one command transaction with an echoing module.
//
// Start installs TransactionHook on the port, writes the command and logs
// "SENT:\t\t" with it. The hook, on the port's receive thread, compares the
// echo character by character, answers a complete echo with "ACK" (or a
// first byte 0x06, the fast acknowledgement, with 0x06), then captures a
// reply of known length in one delivery, and ends the transaction. Ending it
// (the hook, or a caller abandoning it) puts the port's earlier hook back
// and its chunk size to 1.
//
// Threading: TransactionState::Lock serialises the hook with the main
// thread's creation, abandonment and destruction of transactions. Start runs
// under it, so the "SENT" line of a command is logged before the hook can
// log the echo, however fast the module answers. The hook never waits for
// the main thread: it logs through LogLine and shows the fast-ack state
// through ShowFastAck, both of which only queue work.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/receive_hook.h"

class QX_CMD;
class SerialComms;

// How a transaction ended: confirmed ("ACK" or 0x06 answered, and the
// reply stored when one was awaited), a wrong echo, or abandoned before it
// finished (a watchdog, a newer command, the end of the program).
enum class TransactionEnd { Confirmed, Mismatch, Abandoned };

// Who ended a transaction before it finished.
enum class AbandonedBy {
  Program,       // the port changed, the program ended, or a caller gave up
  NewerCommand,  // a new transaction replaced it
  Watchdog,      // no echo or reply within the watchdog's ticks
  MemoryLoop,    // a memory loop needed the line and waited in vain
};

// Told once, when the transaction ends, on the thread that ended it and
// with TransactionState::Lock held: it may record or queue, never call back
// into the transaction state.
using TransactionEndHandler = std::function<void(TransactionEnd)>;

struct TransactionState {
  static constexpr size_t kEchoBufferSize = 200;  // 199 characters and the terminating zero

  std::mutex Lock;                     // guards all below and the transaction's members
  std::unique_ptr<QX_CMD> CurrentCmd;  // the transaction in progress, or none
  char EchoBuffer[kEchoBufferSize] = {};
  SerialComms* Port = nullptr;  // the port of the latest transaction

  // Told of every transaction's end, with the lock held, on the thread that
  // ended it: it may record or queue, never call back into this state.
  std::function<void(const QX_CMD& ended)> Ended;

  // A finished line for the activity log, and the "Fast ACK" box's state:
  // called on either thread, with the lock held, so they only record or queue.
  std::function<void(const char* data, int count)> LogLine;
  std::function<void(bool checked)> ShowFastAck;
  // A bound port's bytes that arrive outside any transaction (BindPort).
  std::function<void(const char* data, int count)> Between;

  // What a front end hears from its transactions, set in one call.
  struct Sinks {
    std::function<void(const char* data, int count)> logLine;  // LogLine
    std::function<void(bool checked)> showFastAck;             // ShowFastAck
    std::function<void(const char* data, int count)> between;  // Between (BindPort only)
  };
  // Main thread, before the port's first transaction: this state serves
  // `port` alone, with `sinks`. Its hook context becomes this state, so
  // TransactionHook finds it whatever the global Transactions holds, and
  // its receive hook hands what arrives outside a transaction to
  // sinks.between. Each port of a program that drives several modules at
  // once is bound so.
  void BindPort(SerialComms& port, Sinks sinks);
  // Main thread: this state, with `sinks`, serves every port bound to none
  // (the global Transactions): the window's one conversation.
  void ServeUnboundPorts(Sinks sinks);
  // The state a receive thread's chunk belongs to: its port's bound state,
  // else the global Transactions (the window's).
  static TransactionState* Serving();

  // Main thread, lock not held: ends the current transaction, if any, and
  // starts a new one (a reply of `replyLength` characters goes to *replyDest,
  // which the lock guards while the transaction runs).
  void Begin(const std::string& command, SerialComms& port, int replyLength = 0,
             std::string* replyDest = nullptr, TransactionEndHandler onEnd = {});
  // Main thread, lock not held: ends the current transaction, if any.
  void Abandon();
  // Main thread: the port is about to go; late chunks are not passed on to it.
  void ForgetPort();
  bool Busy();
};

// The state that TransactionHook serves on a port bound to none: the main window's.
extern TransactionState* Transactions;

class QX_CMD {
 public:
  // Fills the echo buffer with zero bytes. The caller holds state.Lock.
  explicit QX_CMD(TransactionState& state);
  // Puts the saved hook back and the chunk size to 1. The caller holds the lock.
  ~QX_CMD();
  QX_CMD(const QX_CMD&) = delete;
  QX_CMD& operator=(const QX_CMD&) = delete;

  void Start(const std::string& command, SerialComms* port);
  void StartWithReply(const std::string& command, SerialComms* port, int replyLength,
                      std::string* replyDest);
  void StoreReply(const std::string& text);

  static void TransactionHook(const char* data, int count);
  // The receive hook of a bound port between transactions: hands the chunk
  // to its state's Between.
  static void BetweenHook(const char* data, int count);

  bool Acknowledged = false;
  std::string* ReplyDest = nullptr;
  ReceiveHook SavedHook = nullptr;
  SerialComms* Port = nullptr;
  std::string Command;
  int ReplyLength = 0;
  TransactionEnd Outcome = TransactionEnd::Abandoned;  // until it is confirmed or mismatched
  AbandonedBy Reason = AbandonedBy::Program;           // when it was abandoned
  bool FastAck = false;                                // confirmed with 0x06
  int MismatchAt = 0;                                  // the 1-based character whose echo was wrong
  TransactionEndHandler OnEnd;

 private:
  void Log(const std::string& line);
  void Confirmed();                  // after "ACK" or 0x06: await the reply, or end
  void End(TransactionEnd outcome);  // destroys this transaction and clears CurrentCmd

  TransactionState& state_;
};
