#include "cli/cli_codes.h"

const char* CommandEndCode(CommandEnd end) {
  switch (end) {
    case CommandEnd::Confirmed:
      return "confirmed";
    case CommandEnd::FastAck:
      return "fast-ack";
    case CommandEnd::Mismatch:
      return "mismatch";
    case CommandEnd::NoAnswer:
      return "no-answer";
    case CommandEnd::SentWithoutEcho:
      return "sent-blind";
    case CommandEnd::TakenOverByLoop:
      return "taken-over";
    case CommandEnd::Replaced:
      return "replaced";
    case CommandEnd::Abandoned:
      break;
  }
  return "abandoned";
}

const char* NotConfirmedCode(NotConfirmed why) {
  switch (why) {
    case NotConfirmed::Mismatch:
      return "mismatch";
    case NotConfirmed::Silence:
      return "no-answer";
    case NotConfirmed::EmptySlot:
      break;
  }
  return "empty-slot";
}

const char* JobEndCode(JobEnd end) {
  switch (end) {
    case JobEnd::Completed:
      return "";
    case JobEnd::Silence:
      return "no-answer";
    case JobEnd::LineLost:
      return "line-lost";
    case JobEnd::NoPort:
      return "no-port";
    case JobEnd::Stopped:
      return "stopped";
    case JobEnd::TakenOver:
      break;
  }
  return "taken-over";
}
