// A list member that is empty on almost every node: one pointer, null while the list is empty,
// else a heap vector. It reads like the vector it stands for.
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Quorvel::AST {

template <typename T>
class RareList {
public:
    RareList() = default;
    RareList(RareList&&) noexcept = default;
    RareList& operator=(RareList&&) noexcept = default;
    RareList& operator=(std::vector<T>&& items)
    {
        if (items.empty()) {
            list.reset();
        } else {
            list = std::make_unique<std::vector<T>>(std::move(items));
        }
        return *this;
    }

    T* begin() { return list ? list->data() : nullptr; }
    T* end() { return begin() + size(); }
    const T* begin() const { return list ? list->data() : nullptr; }
    const T* end() const { return begin() + size(); }
    std::size_t size() const { return list ? list->size() : 0; }
    bool empty() const { return !list || list->empty(); }
    T& operator[](std::size_t i) { return (*list)[i]; }
    const T& operator[](std::size_t i) const { return (*list)[i]; }
    T& at(std::size_t i)
    {
        Check(i);
        return (*list)[i];
    }
    const T& at(std::size_t i) const
    {
        Check(i);
        return (*list)[i];
    }
    T& front() { return list->front(); }
    const T& front() const { return list->front(); }
    T& back() { return list->back(); }
    const T& back() const { return list->back(); }

    void push_back(T&& item) { Grown().push_back(std::move(item)); }
    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        return Grown().emplace_back(std::forward<Args>(args)...);
    }
    void clear() { list.reset(); }

    // The items as a vector (an empty one while there are none).
    const std::vector<T>& Items() const { return list ? *list : Empty(); }

private:
    std::vector<T>& Grown()
    {
        if (!list) {
            list = std::make_unique<std::vector<T>>();
        }
        return *list;
    }
    // Before the list is followed: it is null while empty.
    void Check(std::size_t i) const
    {
        if (i >= size()) {
            throw std::out_of_range("RareList::at");
        }
    }
    static const std::vector<T>& Empty()
    {
        static const std::vector<T> none;
        return none;
    }

    std::unique_ptr<std::vector<T>> list;
};

} // namespace Quorvel::AST
