#pragma once

#include <utility>

//! Holds one reference to an engine reference-counted object (anything with grab and
//! drop) and releases it when it goes, so owners need no drop-and-null lists and early
//! returns leak nothing.
//!
//! The engine's rule decides how a pointer comes in: a pointer from a create* call
//! already carries a reference for the caller and is adopted (CRef<T>::adopt); any other
//! pointer is shared, and the holder takes a reference of its own (the constructor or
//! reset).
template <class T>
class CRef
{
public:
	CRef() : Object(0) {}
	//! Shares: takes a reference of its own to a non-null object.
	explicit CRef(T* object) : Object(object)
	{
		if (Object)
			Object->grab();
	}
	CRef(const CRef& other) : CRef(other.Object) {}
	CRef(CRef&& other) noexcept : Object(other.Object) { other.Object = 0; }
	~CRef()
	{
		if (Object)
			Object->drop();
	}

	CRef& operator=(CRef other) noexcept
	{
		std::swap(Object, other.Object);
		return *this;
	}

	//! Takes over the reference a create* call handed out.
	static CRef adopt(T* object)
	{
		CRef ref;
		ref.Object = object;
		return ref;
	}

	//! Shares the new object (taking its reference first, so resetting to the held object
	//! is safe) and releases the old one.
	void reset(T* object = 0)
	{
		if (object)
			object->grab();
		T* old = Object;
		Object = object;
		if (old)
			old->drop();
	}

	T* get() const { return Object; }
	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }
	explicit operator bool() const { return Object != 0; }

	//! Hands the held reference to the caller, leaving the holder empty.
	T* release()
	{
		T* object = Object;
		Object = 0;
		return object;
	}

private:
	T* Object;
};
