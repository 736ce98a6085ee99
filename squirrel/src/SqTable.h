// Tables: a power-of-two array of nodes (at least 4) with chained scatter.
// Every key has a main node (its hash masked by the size); keys that collide
// are chained through free nodes taken from a cursor that walks from the last
// node towards the first. Iteration visits nodes from first to last, so the
// order a script sees follows from the hashes and the insertion history:
// * integers hash to their own value, floats to their value truncated to an
//   integer, bools to 0 or 1, strings to String::keyHash, other objects to
//   their address;
// * a new key whose main node is taken either displaces an occupant that is
//   not in its own main node (when that node lies after the free cursor) or
//   goes to the free node, linked right after its main node;
// * when the cursor finds no free node the table is rebuilt: doubled when
//   three quarters of the nodes are in use, halved when at most a quarter is
//   (never below 4 nodes), else rebuilt at the same size; the old nodes are
//   inserted again from first to last;
// * deleting empties the node (keeping its link) and then rebuilds only if
//   the table became too full or too empty.
#pragma once

#include "SqStringTable.h"

namespace tsq
{

struct TNode
{
	Value key; // null when the node is free
	Value val;
	TNode* next = nullptr; // next node of the chain this node belongs to
};

struct Table : GCObj
{
	TNode* nodes = nullptr;
	uint32_t cap = 0;       // number of nodes, a power of two, at least 4
	uint32_t count = 0;     // keys in use
	uint32_t freeIndex = 0; // free cursor, walks from the last node to the first
	Table* delegate = nullptr;
	size_t* debt = nullptr; // collector's allocation counter, charged when nodes grow

	// `size` is rounded up to a power of two of at least 4 nodes.
	explicit Table(uint32_t size = 0, size_t* debt = nullptr);
	~Table() override { delete[] nodes; }

	// Finds the node of `key`, or null.
	TNode* find(const Value& key) const
	{
		if (key.type == TSQ_NULL)
			return nullptr; // free nodes have null keys
		TNode* n = &nodes[hashOf(key) & (cap - 1)];
		do
		{
			if (sameKey(n->key, key))
				return n;
			n = n->next;
		} while (n);
		return nullptr;
	}
	bool get(const Value& key, Value& out) const
	{
		TNode* n = find(key);
		if (!n)
			return false;
		out = n->val;
		return true;
	}
	// Creates or overwrites. The key must not be null.
	void set(const Value& key, const Value& val);
	bool remove(const Value& key);
	void clear();
	// Iteration by node position: returns the next position in use at or
	// after `pos`, or -1.
	int nextSlot(int pos) const;

	static uint32_t hashOf(const Value& key)
	{
		switch (key.type)
		{
		case TSQ_STRING:
			return key.s->keyHash;
		case TSQ_INTEGER:
		case TSQ_BOOL:
			return (uint32_t)key.i;
		case TSQ_FLOAT:
			return (uint32_t)floatToInt(key.f);
		default:
			return (uint32_t)((uintptr_t)key.p >> 3);
		}
	}
	static bool sameKey(const Value& a, const Value& b)
	{
		if (a.type != b.type)
			return false;
		if (a.type == TSQ_INTEGER || a.type == TSQ_FLOAT || a.type == TSQ_BOOL)
			return a.i == b.i;
		return a.p == b.p;
	}

private:
	void allocNodes(uint32_t size);
	// Places a key that is not in the table yet; returns its node, or null
	// after a rebuild (the key is then in the table with a null value).
	TNode* insertKey(const Value& key);
	void rebuild(bool forced);
};

} // namespace tsq
