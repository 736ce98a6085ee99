#pragma once

class CDravelSerializer;
class CDravelDeserializer;

//! The two operations by which node types, behaviours and actions write and read their
//! own payloads. The player only reads; the writer serves tools and tests.
class IDravelSerializationSupport
{
public:
	virtual ~IDravelSerializationSupport() {}

	//! Writes the payload, exactly the bytes readPayload consumes.
	virtual void writePayload(CDravelSerializer* writer) = 0;

	//! Reads the payload. The reader stands at its first byte and its current end names
	//! the end of the record that holds it; the payload is consumed exactly.
	virtual void readPayload(CDravelDeserializer* reader) = 0;
};
