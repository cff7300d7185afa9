// Test capture of a log's lines. A log owns one CaptureChain and offers every line to it; while
// a LineCapture on that chain is alive, the innermost one keeps the lines (of every thread)
// and the log does not write them. Captures nest and end in any order.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace Quorvel {

template <typename Line>
class LineCapture;

template <typename Line>
class CaptureChain {
public:
    // Gives the line to the innermost capture; false when no capture is alive.
    bool Offer(const Line& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (innermost_ == nullptr) {
            return false;
        }
        innermost_->lines_.push_back(line);
        return true;
    }

private:
    friend class LineCapture<Line>;
    std::mutex mutex_;
    LineCapture<Line>* innermost_ = nullptr;
};

template <typename Line>
class LineCapture {
public:
    explicit LineCapture(CaptureChain<Line>& chain) : chain_(chain)
    {
        std::lock_guard<std::mutex> lock(chain_.mutex_);
        previous_ = chain_.innermost_;
        chain_.innermost_ = this;
    }
    ~LineCapture()
    {
        std::lock_guard<std::mutex> lock(chain_.mutex_);
        LineCapture** link = &chain_.innermost_;
        while (*link != nullptr && *link != this) {
            link = &(*link)->previous_;
        }
        if (*link == this) {
            *link = previous_;
        }
    }
    LineCapture(const LineCapture&) = delete;
    LineCapture& operator=(const LineCapture&) = delete;

    // The lines kept so far, in the order they were written.
    std::vector<Line> Lines() const
    {
        std::lock_guard<std::mutex> lock(chain_.mutex_);
        return lines_;
    }
    // Their texts alone.
    std::vector<std::string> Texts() const
    {
        std::lock_guard<std::mutex> lock(chain_.mutex_);
        std::vector<std::string> texts;
        texts.reserve(lines_.size());
        for (const Line& line : lines_) {
            texts.push_back(line.text);
        }
        return texts;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(chain_.mutex_);
        lines_.clear();
    }

private:
    friend class CaptureChain<Line>;
    CaptureChain<Line>& chain_;
    LineCapture* previous_ = nullptr;
    std::vector<Line> lines_;
};

} // namespace Quorvel
