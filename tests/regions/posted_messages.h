#pragma once
// Records every message the message display shows, with its number, type,
// header and text, by standing in as the command language's message
// function. The previous function and link come back on destruction.
#include <cstdint>
#include <string>
#include <vector>

#include "utilities/output/output_hooks.h"

namespace f7test {

struct PostedMessage {
  int32_t code;
  int32_t type;
  std::string header;
  std::string text;
};

class PostedMessages {
 public:
  PostedMessages() : previousLink_(xfuncgetscriptlink()), previousFunction_(xfuncgetmessagefunction()) {
    previousActive_ = active_;
    active_ = this;
    MessageScriptLink link;
    link.available = [] { return int32_t{1}; };
    link.call = [](const char*, int32_t code, int32_t type, const char* header, const char* text) {
      active_->posted_.push_back({code, type, header, text});
      return int32_t{2};
    };
    xfuncsetscriptlink(link);
    xfuncsetmessagefunction("record_message");
  }
  ~PostedMessages() {
    xfuncsetscriptlink(previousLink_);
    xfuncsetmessagefunction(previousFunction_.c_str());
    active_ = previousActive_;
  }
  PostedMessages(const PostedMessages&) = delete;
  PostedMessages& operator=(const PostedMessages&) = delete;

  const std::vector<PostedMessage>& all() const { return posted_; }
  void clear() { posted_.clear(); }

 private:
  static inline PostedMessages* active_ = nullptr;
  PostedMessages* previousActive_;
  MessageScriptLink previousLink_;
  std::string previousFunction_;
  std::vector<PostedMessage> posted_;
};

}  // namespace f7test
