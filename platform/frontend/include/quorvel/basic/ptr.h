// Pointer wrappers of the AST: Ptr (non-owning, checked on use) and OwnedPtr (sole owner).
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "quorvel/basic/null_pointer_exception.h"

namespace Quorvel {

template <typename T>
class OwnedPtr;

// What a pointer of either kind points to; throws NullPointerException when it is null.
template <typename T>
T& FollowChecked(T* p)
{
    if (p == nullptr) {
        throw NullPointerException();
    }
    return *p;
}

// A non-owning pointer; following it when null throws NullPointerException.
template <typename T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : ptr(p) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const Ptr<U>& other) : ptr(other.get())
    {
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ptr(const OwnedPtr<U>& owner) : ptr(owner.get())
    {
    }

    T* get() const { return ptr; }
    T* operator->() const { return &FollowChecked(ptr); }
    T& operator*() const { return FollowChecked(ptr); }
    explicit operator bool() const { return ptr != nullptr; }
    operator T*() const { return ptr; }

    // Comparisons (==, <, with null, with raw and other Ptr pointers) go through the raw pointer.

private:
    T* ptr = nullptr;
};

// The sole owner of a heap object (for AST nodes: of a node in its instance's arena).
template <typename T>
class OwnedPtr {
public:
    OwnedPtr() = default;
    OwnedPtr(std::nullptr_t) {}
    explicit OwnedPtr(T* p) : ptr(p) {}
    OwnedPtr(OwnedPtr&& other) noexcept : ptr(other.release()) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    OwnedPtr(OwnedPtr<U>&& other) noexcept : ptr(other.release())
    {
    }
    OwnedPtr& operator=(OwnedPtr&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    OwnedPtr& operator=(OwnedPtr<U>&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    OwnedPtr(const OwnedPtr&) = delete;
    OwnedPtr& operator=(const OwnedPtr&) = delete;
    ~OwnedPtr() { reset(); }

    T* get() const { return ptr; }
    T* release()
    {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }
    void reset(T* p = nullptr)
    {
        T* old = ptr;
        ptr = p;
        delete old;
    }
    T* operator->() const { return &FollowChecked(ptr); }
    T& operator*() const { return FollowChecked(ptr); }
    explicit operator bool() const { return ptr != nullptr; }
    friend bool operator==(const OwnedPtr& a, std::nullptr_t) { return a.ptr == nullptr; }

private:
    T* ptr = nullptr;
};

template <typename T, typename... Args>
OwnedPtr<T> MakeOwned(Args&&... args)
{
    return OwnedPtr<T>(new T(std::forward<Args>(args)...));
}

} // namespace Quorvel

template <typename T>
struct std::hash<Quorvel::Ptr<T>> {
    std::size_t operator()(const Quorvel::Ptr<T>& p) const noexcept { return std::hash<T*>{}(p.get()); }
};
